// Several labels, a glob or a regular expression: which names they take, what they are called,
// the catalogue filtered by them, and searches with them against a plain loop over the entries.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/AvailableLabels.h"
#include "core/Collation.h"
#include "core/FoundFiles.h"
#include "core/LabelMatcher.h"
#include "core/LabelSearch.h"
#include "core/LabelledFiles.h"
#include "documents/XML_mijn_labels.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

using test::Entry;
using test::GridRows;
using test::LabelledFile;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;
using Kind = TLabelMatcher::TKind;

// One row of the table further down: a glob, a name to try it on, and whether the glob should take
// that name.
struct GlobCase {
    std::string glob;
    std::string naam;
    bool matches;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// GlobCase. A failed case then shows as, say, "mus* ~ amusic" rather than as the raw bytes of the
// struct.
void PrintTo(const GlobCase& c, std::ostream* os) { *os << c.glob << " ~ " << c.naam; }

class GlobTest : public ::testing::TestWithParam<GlobCase> {};

// Each case gets a collator and matcher of its own, so no case can lean on what an earlier one
// left behind. The glob has to cover the name from end to end: "mus*" takes "Music" but not
// "amusic".
TEST_P(GlobTest, MatchesWholeNamesUnderTheLabelComparison) {
    const LabelCollator collator("en_US");
    const GlobCase& c = GetParam();
    const auto matcher = TLabelMatcher::ForGlob(c.glob, collator);
    EXPECT_EQ(matcher->Kind(), Kind::kGlob);
    EXPECT_EQ(matcher->Matches(c.naam), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlobTest,
    ::testing::Values(GlobCase{"mus*", "Music", true}, GlobCase{"mus*", "amusic", false},
                      GlobCase{"*SIC", "music", true}, GlobCase{"*mus*", "A MUSIC BOX", true},
                      GlobCase{"m?sic", "MUSIC", true}, GlobCase{"m?sic", "msic", false},
                      GlobCase{"m?sic", "muusic", false}, GlobCase{"*", "", true},
                      GlobCase{"**", "anything", true}, GlobCase{"?", "", false},
                      GlobCase{"a*b*c", "aXbYc", true}, GlobCase{"a*b*c", "aXcYb", false},
                      GlobCase{"Label ??", "label 07", true},
                      GlobCase{"Label ??", "label 7", false},
                      // "?" takes one character as the user sees it: é, whether written as one
                      // code point or as e and a combining accent.
                      GlobCase{"caf?", "caf\xC3\xA9", true}, GlobCase{"caf?", "cafe\xCC\x81", true},
                      GlobCase{"caf??", "cafe\xCC\x81", false},
                      // Accents count, as in the label comparison; the two spellings of é are
                      // the same to it.
                      GlobCase{"cafe*", "caf\xC3\xA9", false},
                      GlobCase{"*\xC3\xA9", "cafe\xCC\x81", true},
                      GlobCase{"*\xC3\xA9T\xC3\xA9", "\xC3\x89t\xC3\xA9", true}));

TEST(LabelMatcherTest, SeveralLabelsAreComparedAsTheSingleSearchComparesOne) {
    const LabelCollator collator("en_US");
    // "MUSIC" equals "music" under the collator, so it is dropped and the spelling given first is
    // kept. Two labels remain, hence no single label.
    const auto matcher = TLabelMatcher::ForLabels({"music", "MUSIC", "speech"}, collator);
    EXPECT_EQ(matcher->Kind(), Kind::kLabels);
    EXPECT_EQ(matcher->Labels(), (std::vector<std::string>{"music", "speech"}));
    EXPECT_EQ(matcher->SingleLabel(), nullptr);
    for (const std::string naam : {"Music", "MUSIC", "speech", "Speech", "musik", "music ", "",
                                   "m\xC3\xBAsic", "Laughter"}) {
        // The expected value is asked of the collator instead of being written out, so the matcher
        // is held to that comparison even for doubtful names such as "music " with its trailing
        // space or "músic" with its accent.
        const bool expected = collator.Equal("music", naam) || collator.Equal("speech", naam);
        EXPECT_EQ(matcher->Matches(naam), expected) << naam;
    }
    // One label, or a glob without wildcards, is the single search's label.
    for (const auto& one : {TLabelMatcher::ForLabels({"Music", "music"}, collator),
                            TLabelMatcher::ForGlob("Music", collator)}) {
        // The pointer is dereferenced on the next line, so a null one has to end the test here. Of
        // "Music" and "music", the first spelling is the one handed on.
        ASSERT_NE(one->SingleLabel(), nullptr);
        EXPECT_EQ(*one->SingleLabel(), "Music");
    }
    // No label at all is the empty search word.
    const auto none = TLabelMatcher::ForLabels({}, collator);
    // An empty list still makes a usable matcher: it takes entries whose name is empty and refuses
    // "music".
    EXPECT_TRUE(none->Matches(""));
    EXPECT_FALSE(none->Matches("music"));
}

TEST(LabelMatcherTest, ARegularExpressionFindsAPartOfTheNameIgnoringCase) {
    TPatternError error;
    // Unlike the other two factories, this one takes no collator and can fail: it then returns
    // null and describes the problem in `error`. Without anchors the pattern may match anywhere in
    // the name.
    const auto part = TLabelMatcher::ForRegex("mus", error);
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->Matches("A MUSIC BOX"));
    // The anchors tie the pattern to both ends of the name, so the text after "music" in "A music
    // box", and the text before it, rule that name out.
    const auto whole = TLabelMatcher::ForRegex("^mus(ic)?$", error);
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->Matches("Music"));
    EXPECT_FALSE(whole->Matches("A music box"));

    // The place reported is 6, the length of the pattern, where it runs out before a "]" is found;
    // the "[" itself is the fourth character.
    EXPECT_EQ(TLabelMatcher::ForRegex("mus[ic", error), nullptr);
    EXPECT_EQ(error.message,
              "The regular expression is not valid: a \"[\" without its \"]\" at character 6");
}

TEST(LabelMatcherTest, NamesTheSearchAndProposesASafeFileName) {
    const LabelCollator collator("en_US");
    TPatternError error;
    struct Case {
        std::unique_ptr<TLabelMatcher> matcher;
        std::string searchWord;
        std::string shown;  // in 60 characters
        std::string fileName;
    };
    // Filled one by one because a braced initializer list can only be copied from, and the
    // unique_ptr in Case cannot be copied.
    std::vector<Case> cases;
    // With one label only the first space turns into an underscore and the second stays. The cases
    // with several labels replace each space.
    cases.push_back({TLabelMatcher::ForLabels({"a b c"}, collator), "a b c", "a b c",
                     "Results_a_b c.xml"});  // one label: as the single search names it
    cases.push_back({TLabelMatcher::ForLabels({"music", "speech", "laughter"}, collator),
                     "music, speech, laughter", "music, speech, laughter",
                     "Results_music_and_2_more.xml"});
    // The slash and backslash are replaced in the file name only; the search word and the shown
    // text keep the label as it was typed.
    cases.push_back({TLabelMatcher::ForLabels({"a b/c\\d", "x"}, collator), "a b/c\\d, x",
                     "a b/c\\d, x", "Results_a_b_c_d_and_1_more.xml"});
    cases.push_back({TLabelMatcher::ForGlob("mus*", collator), "mus*", "Pattern: mus*",
                     "Results_pattern_mus_.xml"});
    // Of the pattern's special characters only "|" and "\" become underscores here; "^", the
    // parentheses, "+" and "$" stay.
    cases.push_back({TLabelMatcher::ForRegex("^(a|b)\\d+$", error), "^(a|b)\\d+$",
                     "Regular expression: ^(a|b)\\d+$", "Results_pattern_^(a_b)_d+$.xml"});
    for (const Case& c : cases) {
        // ForRegex returns null for a pattern it rejects, so this must come before the calls
        // through the pointer.
        ASSERT_NE(c.matcher, nullptr);
        EXPECT_EQ(c.matcher->SearchWord(), c.searchWord);
        EXPECT_EQ(c.matcher->ShownText(60), c.shown);
        EXPECT_EQ(c.matcher->ProposedResultsName(), c.fileName);
    }

    // Long lists end in a count of the labels left out; long patterns are cut.
    const auto three = TLabelMatcher::ForLabels({"music", "speech", "laughter"}, collator);
    // The full list is exactly 23 characters, so it just fits. At 22 even "music, speech and 1
    // more", with 24, is too long, and one more label is left out.
    EXPECT_EQ(three->ShownText(23), "music, speech, laughter");
    EXPECT_EQ(three->ShownText(22), "music and 2 more");
    const auto longer = TLabelMatcher::ForLabels({"music", "speech", "laughter too"}, collator);
    EXPECT_EQ(longer->ShownText(25), "music, speech and 1 more");
    // "music and 2 more" takes 16 characters, one too many, so the first label itself is cut: 3
    // letters, the ellipsis counted as one character, and 11 for " and 2 more" make 15.
    EXPECT_EQ(longer->ShownText(15), "mus\u2026 and 2 more");
    // The limit covers the prefix too: 9 characters for "Pattern: ", 10 of the pattern and the
    // ellipsis make 20.
    EXPECT_EQ(TLabelMatcher::ForGlob(std::string(40, 'x') + "*", collator)->ShownText(20),
              "Pattern: xxxxxxxxxx\u2026");
}

TEST(LabelMatcherTest, AFileNamePartHoldsNoDelimiterControlOrOddByteAndIsBounded) {
    // Each refused character gives one underscore, even one of three bytes such as the
    // right-to-left override. Some literals are split because a hex escape swallows every hex
    // digit after it: the b of "byte" would otherwise join \xFF.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a:b*c?d\"e<f>g|h\\i/j", "a_b_c_d_e_f_g_h_i_j"},
        {"tab\there\x01\x7F", "tab_here__"},
        {"bad\xFF"
         "byte",
         "bad_byte"},
        {"r\xE2\x80\xAE"
         "txt.exe",
         "r_txt.exe"},  // a right-to-left override
        {"line\xE2\x80\xA8"
         "break",
         "line_break"},  // a line separator
        {"caf\xC3\xA9 \xD0\xB4\xD0\xBE\xD0\xBC", "caf\xC3\xA9_\xD0\xB4\xD0\xBE\xD0\xBC"},
        {"..", ".."},
    };
    for (const auto& [text, safe] : cases) EXPECT_EQ(SafeNamePart(text), safe) << text;

    // Cut at a character boundary to at most 100 bytes.
    std::string long_;
    for (int i = 0; i < 300; ++i) long_ += "\xC3\xA9";
    // The "x" shifts the two-byte characters so that the limit falls inside one: 1 + 49 * 2 = 99
    // bytes fit, and another é would make 101. Without the "x", as in the last check, 50 of them
    // fill the 100 bytes exactly.
    const std::string cut = SafeNamePart("x" + long_);
    EXPECT_EQ(cut.size(), 99u);
    EXPECT_EQ(cut, "x" + long_.substr(0, 98));
    const LabelCollator collator("en_US");
    EXPECT_EQ(TLabelMatcher::ForLabels({long_, "b"}, collator)->ProposedResultsName(),
              "Results_" + long_.substr(0, 100) + "_and_1_more.xml");
}

TEST(LabelMatcherTest, FiltersTheCatalogueByItsNames) {
    const LabelCollator collator("en_US");
    // The 5 has to keep up with the number of names, since the loop below writes one row for each.
    TStringGrid catalogue(CatalogueGridHeaders(), 5);
    const std::vector<std::string> names = {"Music", "music live", "Speech", "", "MUSIC"};
    for (std::size_t row = 0; row < names.size(); ++row) {
        catalogue.SetCell(3, row, names[row]);
        // Were this column read as well, "mus*" would also return rows 2 and 3, whose names are
        // "Speech" and empty.
        catalogue.SetCell(4, row, "music everywhere");  // other columns are not looked at
    }
    TPatternError error;
    EXPECT_EQ(MatchingCatalogueRows(catalogue, *TLabelMatcher::ForGlob("mus*", collator)),
              (std::vector<std::uint32_t>{0, 1, 4}));
    EXPECT_EQ(MatchingCatalogueRows(catalogue, *TLabelMatcher::ForGlob("*", collator)),
              (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    // The "^" belongs to the first alternative only: "Speech" starts with s, and "music live" has
    // "live" further on.
    EXPECT_EQ(MatchingCatalogueRows(catalogue, *TLabelMatcher::ForRegex("^s|live", error)),
              (std::vector<std::uint32_t>{1, 2}));
    // Labels are compared with the whole name, so "music live" in row 1 is left out, though the
    // glob above took it.
    EXPECT_EQ(MatchingCatalogueRows(catalogue, *TLabelMatcher::ForLabels({"music"}, collator)),
              (std::vector<std::uint32_t>{0, 4}));
}

// Writes four small labelled files, the second without entries, and offers a slow reference search
// to compare the real one with.
class SearchLabelsTest : public ::testing::Test {
protected:
    SearchLabelsTest() : collator_("en_US"), files_(std::make_shared<TFoundFiles>(collator_)) {
        const std::vector<std::vector<std::string>> names = {
            {"Music", "speech", "Laughter", "music live", "MUSIC"},
            {},
            {"", "Speech", "m\xC3\xBAsic", "Mu\xC3\x9F", "Music"},
            {"laughter", "Label 07", "label 7", "mu"},
        };
        for (std::size_t f = 0; f < names.size(); ++f) {
            std::vector<std::string> entries;
            for (std::size_t e = 0; e < names[f].size(); ++e) {
                // The entry's number goes into all its values, so a row built from the wrong entry
                // shows up: the second entry gets rows 2 and 2, times "200" and "250", and "text
                // 2".
                const std::string n = std::to_string(e + 1);
                entries.push_back(Entry(names[f][e], n, n, n + "00", n + "50", "text " + n));
            }
            const std::string name = std::string(1, char('a' + f)) + "_labels.xml";
            paths_.push_back(dir_.Write(name, LabelledFile("file " + name, entries)));
        }
        files_->AddAll(paths_);
    }

    // The rows a plain loop over every entry of every file gives, asking `matches` of each.
    template <class Matches>
    Rows PlainLoop(Matches&& matches) {
        // The columns must stand in the order GridRows gives them. The file number is the place in
        // the list counted from 1, and files without hits count too: a hit in c_labels.xml has
        // number 3 although b_labels.xml has no entries.
        Rows rows;
        for (std::size_t f = 0; f < files_->Count(); ++f) {
            const auto doc = xml::mijn_labels::LoadMijnlabels((*files_)[f]);
            const auto list = doc->Mijnlabel();
            for (int e = 0; e < list->Count(); ++e) {
                const auto entry = list->Items(e);
                if (!matches(entry->Naam())) continue;
                rows.push_back({std::to_string(f + 1), (*files_)[f], entry->Naam(),
                                std::to_string(entry->Startrij()), std::to_string(entry->Eindrij()),
                                entry->Starttijd(), entry->Eindtijd(), entry->Tekst()});
            }
        }
        return rows;
    }

    // Must stay declared before files_, which is constructed from it: members are initialised in
    // the order of their declaration.
    LabelCollator collator_;
    std::shared_ptr<TFoundFiles> files_;
    TempDir dir_;
    std::vector<std::string> paths_;
};

TEST_F(SearchLabelsTest, FindsWhatAPlainLoopOverTheEntriesFinds) {
    TPatternError error;
    std::vector<std::unique_ptr<TLabelMatcher>> matchers;
    // These cover the three kinds of matcher, an empty label among others, and a glob, "m?", that
    // only the two-letter name "mu" is short enough for.
    matchers.push_back(TLabelMatcher::ForLabels({"music", "Laughter"}, collator_));
    matchers.push_back(TLabelMatcher::ForLabels({"", "speech", "label 07"}, collator_));
    matchers.push_back(TLabelMatcher::ForGlob("*s*", collator_));
    matchers.push_back(TLabelMatcher::ForGlob("m?", collator_));
    matchers.push_back(TLabelMatcher::ForRegex("^(mu|la)", error));
    matchers.push_back(TLabelMatcher::ForRegex("\\d$", error));
    for (auto& matcher : matchers) {
        ASSERT_NE(matcher, nullptr) << error.message;
        SCOPED_TRACE(matcher->SearchWord());
        // The reference asks a matcher of its own for each entry, however often a name comes.
        std::unique_ptr<TLabelMatcher> fresh;
        if (matcher->Kind() == Kind::kLabels) {
            fresh = TLabelMatcher::ForLabels(matcher->Labels(), collator_);
        } else if (matcher->Kind() == Kind::kGlob) {
            fresh = TLabelMatcher::ForGlob(matcher->Pattern(), collator_);
        } else {
            fresh = TLabelMatcher::ForRegex(matcher->Pattern(), error);
        }
        const Rows expected = PlainLoop([&](const std::string& naam) {
            // For labels the reference bypasses the matcher and asks the collator about each label
            // in turn; globs and regular expressions go to the second matcher, built from the same
            // pattern.
            if (matcher->Kind() != Kind::kLabels) return fresh->Matches(naam);
            for (const std::string& label : matcher->Labels()) {
                if (collator_.Equal(label, naam)) return true;
            }
            return false;
        });
        // Two empty results would compare equal and prove nothing, so each matcher has to find
        // something in the fixture.
        ASSERT_FALSE(expected.empty());
        TResultsGrid results(100);
        TLines log;
        xml::mijn_labels::IXMLMijnlabelsType mijnLabels;
        const TSearchCounts counts = SearchLabels(*matcher, files_, results, &log, mijnLabels);
        EXPECT_EQ(GridRows(results), expected);
        // Each hit is one row, while the file count is checked against the files that occur in the
        // rows. The log differs from both: it lists every file searched, in order, with or without
        // hits.
        EXPECT_EQ(counts.hits, static_cast<std::int32_t>(expected.size()));
        EXPECT_EQ(counts.files, CountRows(results).files);
        EXPECT_EQ(log.Items(), files_->Items());
    }
}

TEST_F(SearchLabelsTest, OneLabelIsTheSingleSearch) {
    TResultsGrid single(100), several(100);
    TLines singleLog, severalLog;
    xml::mijn_labels::IXMLMijnlabelsType a, b;
    const TSearchCounts one = SearchLabel("Music", files_, single, &singleLog, a);
    // The two spellings are one label to the collator, so "Music" alone remains, and rows, counts
    // and log must all equal those of SearchLabel. Each search fills its own grid, log and
    // document, which keeps the two results apart.
    const auto matcher = TLabelMatcher::ForLabels({"Music", "MUSIC"}, collator_);
    const TSearchCounts same = SearchLabels(*matcher, files_, several, &severalLog, b);
    EXPECT_EQ(GridRows(several), GridRows(single));
    EXPECT_EQ(same.files, one.files);
    EXPECT_EQ(same.hits, one.hits);
    EXPECT_EQ(severalLog.Items(), singleLog.Items());
}

}  // namespace
}  // namespace gleanor
