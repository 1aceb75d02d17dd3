// The single-label search over the found-files list.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/Collation.h"
#include "core/FoundFiles.h"
#include "core/LabelSearch.h"
#include "core/LabelledFiles.h"
#include "documents/Errors.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

using test::Entry;
using test::GridRows;
using test::LabelledFile;
using test::TempDir;
using test::XmlEscaped;
using Rows = std::vector<std::vector<std::string>>;

// Each test writes labelled files into its own folder, lists them, and searches through one
// helper. The grid, the log and the last loaded document are members, so they carry over from one
// search to the next within a test; the tests use this to tell what a search replaces from what it
// adds to.
class LabelSearchTest : public ::testing::Test {
protected:
    LabelSearchTest()
        : collator_("en_US"), files_(std::make_shared<TFoundFiles>(collator_)), results_(100) {}

    // Writes the labelled files (names sort in this order) and lists them.
    void MakeFiles(const std::vector<std::vector<std::string>>& entriesPerFile) {
        // File 0 becomes a_labels.xml with the datum "file a_labels.xml", file 1 becomes
        // b_labels.xml, and so on. The datum is how a test later recognises which document was
        // loaded last. One letter per file limits a test to 26 files.
        for (std::size_t i = 0; i < entriesPerFile.size(); ++i) {
            const std::string name = std::string(1, char('a' + i)) + "_labels.xml";
            paths_.push_back(dir_.Write(name, LabelledFile("file " + name, entriesPerFile[i])));
        }
        files_->AddAll(paths_);
        // Expected rows use the index in paths_ plus one as the file's number, so the list must
        // keep the order of writing. A failed ASSERT returns from this helper only; the calling
        // test goes on.
        ASSERT_EQ(files_->Items(), paths_);
    }

    TSearchCounts Search(const std::string& zoekwoord) {
        return SearchLabel(zoekwoord, files_, results_, &log_, mijnLabels_);
    }

    // Declared before files_, because members are initialised in declaration order and the
    // constructor hands this collator to the list.
    LabelCollator collator_;
    std::shared_ptr<TFoundFiles> files_;
    TResultsGrid results_;
    // Receives the path of each file a search takes up, before that file is loaded. A search
    // appends and does not clear, so two runs over five files leave ten lines.
    TLines log_;
    // Set by the search to each file once it has loaded. After a failed load it still holds the
    // file before.
    xml::mijn_labels::IXMLMijnlabelsType mijnLabels_;
    TempDir dir_;
    std::vector<std::string> paths_;
};

TEST_F(LabelSearchTest, ListsEveryHitWithTheFilesPositionInTheList) {
    const std::string other = Entry("Speech", "1", "1", "0", "1", "other");
    // Five files, with hits only in the second and the fifth. Files without a hit, or without any
    // entry, still take up a number, so the last hit is listed under "5" and not "2".
    MakeFiles({
        {other},
        {Entry("Music", "10", "12", "00:00:01,500", "00:00:02", "first"), other,
         Entry("Music", "-3", "+4", "1500", " 7", "second"),
         Entry("Music", "007", "8", "", "$FF", "third")},
        {other},
        {},
        {Entry("Music", "5", "6", "50", "60", "fifth")},
    });

    // Row numbers pass through an integer and lose their original form: "+4" shows as "4" and
    // "007" as "7". Times are shown as written, with the leading blank in " 7", the "$FF" and the
    // empty value kept.
    const Rows expected = {
        {"2", paths_[1], "Music", "10", "12", "00:00:01,500", "00:00:02", "first"},
        {"2", paths_[1], "Music", "-3", "4", "1500", " 7", "second"},
        {"2", paths_[1], "Music", "7", "8", "", "$FF", "third"},
        {"5", paths_[4], "Music", "5", "6", "50", "60", "fifth"},
    };
    for (int run = 0; run < 2; ++run) {  // a second search gives the same grid, not a longer one
        SCOPED_TRACE(run);
        const TSearchCounts counts = Search("Music");
        // Counts the files that hold a hit, 2, and not the 5 that were searched.
        EXPECT_EQ(counts.files, 2);
        EXPECT_EQ(counts.hits, 4);
        EXPECT_EQ(GridRows(results_), expected);
    }
    std::vector<std::string> twice = paths_;
    twice.insert(twice.end(), paths_.begin(), paths_.end());
    EXPECT_EQ(log_.Items(), twice);
    // The last file is loaded even though the search word is also found earlier, so its datum is
    // the one left behind.
    EXPECT_EQ(mijnLabels_->Datum(), "file e_labels.xml");
}

// Only letter case is ignored. Another letter (Musik), an accent on the u and a trailing blank
// each make a different name, which leaves 3 hits of 6 entries.
TEST_F(LabelSearchTest, MatchesIgnoringCaseAndShowsTheNameAsWritten) {
    MakeFiles(
        {{Entry("music", "1", "1", "1", "1", "a"), Entry("MUSIC", "2", "2", "2", "2", "b"),
          Entry("Musik", "3", "3", "3", "3", "c"), Entry("M\xC3\xBAsic", "4", "4", "4", "4", "d"),
          Entry("MuSiC", "5", "5", "5", "5", "e"), Entry("Music ", "6", "6", "6", "6", "f")}});

    const TSearchCounts counts = Search("Music");
    EXPECT_EQ(counts.hits, 3);
    EXPECT_EQ(GridRows(results_), (Rows{{"1", paths_[0], "music", "1", "1", "1", "1", "a"},
                                        {"1", paths_[0], "MUSIC", "2", "2", "2", "2", "b"},
                                        {"1", paths_[0], "MuSiC", "5", "5", "5", "5", "e"}}));
}

TEST_F(LabelSearchTest, AnEmptySearchWordFindsEntriesWithoutAName) {
    MakeFiles({{Entry("x", "1", "1", "1", "1", "named"),
                "<mijnlabel startrij=\"2\" eindrij=\"2\" starttijd=\"2\" eindtijd=\"2\">"
                "<tekst>no naam</tekst></mijnlabel>",
                "<mijnlabel startrij=\"3\" eindrij=\"3\" starttijd=\"3\" eindtijd=\"3\"><naam/>"
                "<tekst>empty naam</tekst></mijnlabel>",
                "<mijnlabel startrij=\"4\" eindrij=\"4\"><naam></naam></mijnlabel>"}});

    const TSearchCounts counts = Search("");
    EXPECT_EQ(counts.files, 1);
    EXPECT_EQ(counts.hits, 3);
    // A missing naam, a self-closed one and an empty pair of tags all read as the empty name. The
    // last entry also lacks its times and tekst, and those cells come out empty instead of raising
    // an error.
    EXPECT_EQ(GridRows(results_), (Rows{{"1", paths_[0], "", "2", "2", "2", "2", "no naam"},
                                        {"1", paths_[0], "", "3", "3", "3", "3", "empty naam"},
                                        {"1", paths_[0], "", "4", "4", "", "", ""}}));
}

TEST_F(LabelSearchTest, NoFilesOrNoHitsEmptyTheGrid) {
    // Nothing has been listed yet, so the search returns without a hit, a row or a log line.
    EXPECT_EQ(Search("Music").hits, 0);
    EXPECT_EQ(results_.RowCount(), 0u);
    EXPECT_EQ(log_.Count(), 0u);

    MakeFiles({{Entry("Speech", "1", "1", "1", "1", "a")}});
    // A fresh grid takes the place of the one the first search left, so the empty result below
    // must come from the second search.
    results_ = TResultsGrid(5);
    const TSearchCounts counts = Search("Music");
    EXPECT_EQ(counts.files, 0);
    EXPECT_EQ(counts.hits, 0);
    EXPECT_EQ(results_.RowCount(), 0u);
}

// Names in the forms the tree can hold them, matched as reading each entry's name through its
// accessor matches them. (Names the accessor refuses are in the failure table below.)
TEST_F(LabelSearchTest, ReadsNamesInEveryFormAsTheAccessorDoes) {
    // These include character data, a processing instruction that is also called naam, two naam
    // elements in a row, blanks around the name, a character reference (&#77; is M) and no naam at
    // all.
    const std::vector<std::string> forms = {
        "<naam><![CDATA[Music]]></naam>",
        "<?naam Music?><naam>Speech</naam>",
        "<naam>Music</naam><naam>Speech</naam>",
        "<naam> Music </naam>",
        "<naam>music</naam>",
        "<naam>&#77;usic</naam>",
        "<other>Music</other>",
    };
    std::vector<std::vector<std::string>> entries(1);
    for (const std::string& form : forms) {
        // The escaped form is stored as the entry's tekst, so a differing row in a failure message
        // shows which form caused it.
        entries[0].push_back(
            "<mijnlabel startrij=\"1\" eindrij=\"2\" starttijd=\"3\" "
            "eindtijd=\"4\">" +
            form + "<tekst>" + XmlEscaped(form) + "</tekst></mijnlabel>");
    }
    MakeFiles(entries);
    for (const std::string word : {"Music", "Speech", ""}) {
        SCOPED_TRACE(word);
        Rows expected;
        // The expected rows come from a separate load of the same file, walking its entries in
        // document order and comparing each Naam() with the collator. No outcome is written down
        // per form, so the test demands agreement with the accessor whatever that returns.
        const auto doc = xml::mijn_labels::LoadMijnlabels(paths_[0]);
        const auto list = doc->Mijnlabel();
        for (int e = 0; e < list->Count(); ++e) {
            const auto entry = list->Items(e);
            if (!collator_.Equal(word, entry->Naam())) continue;
            expected.push_back({"1", paths_[0], entry->Naam(), "1", "2", "3", "4", entry->Tekst()});
        }
        Search(word);
        EXPECT_EQ(GridRows(results_), expected);
    }
}

// The search's test of each name gives what the label-name comparison gives, the shortcut for
// ASCII case variants included: under locales that ignore letter case, under a Turkish one
// (where I and i are different letters), for names in other scripts, with accents, with
// characters the comparison ignores, and for invalid UTF-8.
TEST(SearchWordMatchTest, AgreesWithTheComparisonOnEveryName) {
    // The literal for "straße" is split in two because a hexadecimal escape takes in every
    // hexadecimal digit after it: unsplit, the final e would become part of the escape.
    const std::vector<std::string> words = {"Music",
                                            "music",
                                            "MUSIC",
                                            "Label 07",
                                            "Ii",
                                            "i",
                                            "",
                                            "Caf\xC3\xA9",
                                            "stra\xC3\x9F"
                                            "e",
                                            "a\xFF"};
    const std::vector<std::string> names = {"Music",
                                            "mUSIC",
                                            "music ",
                                            "Musi",
                                            "musiC",
                                            "LABEL 07",
                                            "label 07",
                                            "label 7",
                                            "Label\t07",
                                            "II",
                                            "ii",
                                            "I",
                                            "\xC4\xB0i",
                                            "I\xC4\xB1",
                                            "\xC4\xB1",
                                            "",
                                            "caf\xC3\xA9",
                                            "CAF\xC3\x89",
                                            "Cafe",
                                            "STRASSE",
                                            "strasse",
                                            "stra\xC3\x9F"
                                            "e",
                                            "A\xFF",
                                            "a\xFF",
                                            "Mu\xC2\xADsic",
                                            "\xD0\x9C\xD1\x83",
                                            "Music\x01",
                                            "M\xC3\xBCsic",
                                            "ch",
                                            "CH",
                                            "cH",
                                            "Ch"};
    for (const char* locale : {"", "en_US", "tr_TR", "cs_CZ", "de_DE@collation=phonebook"}) {
        const LabelCollator collator(locale);
        for (const std::string& word : words) {
            // Made once per word, outside the loop over the passes. A new object for each pass
            // would have kept nothing, and the second pass would only repeat the first.
            TSearchWordMatch match(collator, word);
            for (int pass = 0; pass < 2; ++pass) {  // asked again, from what it kept
                for (const std::string& name : names) {
                    // The collator itself supplies the expected answer, so a wrong match and a
                    // missed match both fail, and the list needs no verdict for each pair.
                    EXPECT_EQ(match(name), collator.Equal(word, name))
                        << locale << ": \"" << word << "\" and \"" << name << "\"";
                }
            }
        }
    }
}

TEST(SearchCountTextTest, NamesTheCounts) {
    EXPECT_EQ(FilesFoundText(0), "0 files found");
    // The count is written without a thousands separator here, unlike GroupedNumber below.
    EXPECT_EQ(ItemsFoundText(1234), "1234 items found");
    EXPECT_EQ(ResultsGridHeaders(),
              (std::vector<std::string>{"#", "Filename", "Label", "Start row", "End row",
                                        "Start time", "End time", "Resulting text"}));
    // ForLabel and StoppedAfter each take a finished count text and add to its end.
    EXPECT_EQ(ForLabel(FilesFoundText(2), "a b"), "2 files found for \"a b\"");
    EXPECT_EQ(StoppedAfter(ItemsFoundText(3), 4, 20),
              "3 items found (stopped after 4 of 20 files)");
    // The values stand around the places where a comma appears: 999 has none, 1000 is the first
    // with one, 1234567 needs two, and 100000 must keep the zeros of its last group.
    for (const auto& [number, grouped] :
         std::vector<std::pair<std::uint64_t, std::string>>{{0, "0"},
                                                            {999, "999"},
                                                            {1000, "1,000"},
                                                            {1234567, "1,234,567"},
                                                            {100000, "100,000"}}) {
        EXPECT_EQ(GroupedNumber(number), grouped);
    }
}

// An entry whose value cannot be read ends the search in the middle of its row.
struct ReadFailure {
    // Becomes the last part of the test's name, so it must be unique and hold only characters
    // GoogleTest accepts there.
    const char* what;
    std::string entry;
    std::size_t cellsWritten;  // cells of the failing row written before the read failed
    std::string message;
};

// GoogleTest finds this through argument-dependent lookup and prints the short name for a
// parameter; otherwise it would fall back to dumping the struct's bytes.
void PrintTo(const ReadFailure& c, std::ostream* os) { *os << c.what; }

// The base fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in Test a second time.
class LabelSearchFailureTest : public LabelSearchTest,
                               public ::testing::WithParamInterface<ReadFailure> {};

// The failing entry stands between two good ones in the second of three files. Neither the entry
// "after" nor the file "never" may leave a trace in the grid or the log.
TEST_P(LabelSearchFailureTest, LeavesTheRowsAndCellsWrittenSoFar) {
    const ReadFailure& f = GetParam();
    MakeFiles({{Entry("Music", "1", "2", "3", "4", "ok")},
               {Entry("Music", "5", "6", "7", "8", "before"), f.entry,
                Entry("Music", "9", "9", "9", "9", "after")},
               {Entry("Music", "1", "1", "1", "1", "never")}});
    try {
        Search("Music");
        // Records a failure without leaving the test, so the state checks below still run.
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), f.message);
    }
    Rows expected = {{"1", paths_[0], "Music", "1", "2", "3", "4", "ok"},
                     {"2", paths_[1], "Music", "5", "6", "7", "8", "before"}};
    // Zero cells means the name itself could not be read. The entry was then never found to be a
    // hit, and no row is expected for it.
    if (f.cellsWritten > 0) {
        // The failing entries use 10, 11, 12 and 13 for their readable values, so one full row
        // serves all cases. With cellsWritten at 4, the copy takes "2", the path, "Music" and
        // "10", and the other four cells stay empty.
        const std::vector<std::string> full = {"2", paths_[1], "Music", "10", "11", "12", "13", ""};
        std::vector<std::string> partial(8);
        std::copy(full.begin(), full.begin() + f.cellsWritten, partial.begin());
        expected.push_back(partial);
    }
    EXPECT_EQ(GridRows(results_), expected);
    EXPECT_EQ(log_.Items(), (std::vector<std::string>{paths_[0], paths_[1]}));
    // The second document was already handed over when its entry failed, so it is the one left
    // behind.
    EXPECT_EQ(mijnLabels_->Datum(), "file b_labels.xml");
}

// Cells are filled from left to right, which gives the counts: number, path and label come before
// startrij (3), startrij before eindrij (4), and both rows and both times before tekst (7).
// 2147483648 is one more than a signed 32-bit integer holds.
INSTANTIATE_TEST_SUITE_P(
    Reads, LabelSearchFailureTest,
    ::testing::Values(
        ReadFailure{"StartrijNoNumber",
                    "<mijnlabel startrij=\"abc\" eindrij=\"11\" starttijd=\"12\" eindtijd=\"13\">"
                    "<naam>Music</naam></mijnlabel>",
                    3, "Could not convert variant of type (OleStr) into type (Integer)"},
        ReadFailure{"StartrijMissing",
                    "<mijnlabel eindrij=\"11\" starttijd=\"12\" eindtijd=\"13\">"
                    "<naam>Music</naam></mijnlabel>",
                    3, "Could not convert variant of type (Null) into type (Integer)"},
        ReadFailure{"EindrijTooLarge",
                    "<mijnlabel startrij=\"10\" eindrij=\"2147483648\" starttijd=\"12\" "
                    "eindtijd=\"13\"><naam>Music</naam></mijnlabel>",
                    4, "Overflow while converting variant of type (OleStr) into type (Integer)"},
        ReadFailure{"TekstNotSingleText",
                    "<mijnlabel startrij=\"10\" eindrij=\"11\" starttijd=\"12\" eindtijd=\"13\">"
                    "<naam>Music</naam><tekst>a<b/>c</tekst></mijnlabel>",
                    7, "Element \"tekst\" does not contain a single text node"},
        ReadFailure{"NaamNotSingleText",
                    "<mijnlabel startrij=\"10\" eindrij=\"11\"><naam>Mu<i/>sic</naam></mijnlabel>",
                    0, "Element \"naam\" does not contain a single text node"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(LabelSearchTest, AFileThatDoesNotLoadEndsTheSearchAtThatFile) {
    MakeFiles({{Entry("Music", "1", "2", "3", "4", "ok")}, {}, {}});
    // The files are replaced after they were listed, which works because the search reads their
    // contents only when it reaches them. The second has an unclosed element; the third is
    // well-formed, but its root differs in letter case, which raises another error.
    dir_.Write("b_labels.xml", "<mijnlabels><mijnlabel></mijnlabels>");
    dir_.Write("c_labels.xml", "<MijnLabels/>");

    EXPECT_THROW(Search("Music"), XmlParseError);
    EXPECT_EQ(GridRows(results_), (Rows{{"1", paths_[0], "Music", "1", "2", "3", "4", "ok"}}));
    // The second file is logged although it did not load, and the third was not reached.
    EXPECT_EQ(log_.Items(), (std::vector<std::string>{paths_[0], paths_[1]}));
    EXPECT_EQ(mijnLabels_->Datum(), "file a_labels.xml");

    // With the second file mended, the next search gets past it and meets the wrong root element
    // in the third.
    dir_.Write("b_labels.xml", LabelledFile("fixed", {}));
    try {
        Search("Music");
        ADD_FAILURE() << "no error";
    } catch (const InterfaceNotSupportedError& e) {
        EXPECT_EQ(std::string(e.what()), "Interface not supported");
    }
    EXPECT_EQ(log_.Items().back(), paths_[2]);
    EXPECT_EQ(mijnLabels_->Datum(), "fixed");
}

// The file loads within the memory there is, but its hits do not fit: the user learns which file
// and why, never "std::bad_alloc". Memory that tests run before this one freed in the same
// process could hold the hits, so the test runs in a process started afresh (the way ctest runs
// every test), where the outcome is decided: the hits do not fit, or the test fails saying why.
TEST_F(LabelSearchTest, RunningOutOfMemoryOnTheHitsNamesTheFile) {
    // Returns "named" on success and otherwise a sentence saying what went wrong, since the
    // outcome has to leave the child process as text.
    const auto verdict = [this]() -> std::string {
        // 16384 entries of 2048 characters make 32 MiB of text before any markup.
        const std::string tekst(2048, 't');
        std::vector<std::string> entries(16384, Entry("Music", "1", "2", "3", "4", tekst));
        MakeFiles({entries});
        // The file is 33 MB: its load may take twice that, its hits need as much again.
        const std::size_t room = std::size_t{72} << 20;
        // Loads the file alone under the same limit the search gets next. Only when this succeeds
        // can a failure of the search be put down to the hits.
        const std::string loaded = test::InChildWithLittleMemory(room, [&]() -> std::string {
            return std::to_string(
                xml::mijn_labels::LoadMijnlabels(paths_[0])->Mijnlabel()->Count());
        });
        if (loaded != "16384") {
            return "the file alone must fit for this test to show anything: " + loaded;
        }
        const std::string searched = test::InChildWithLittleMemory(room, [&]() -> std::string {
            try {
                Search("Music");
                return "the hits fitted";
            } catch (const Error& e) {
                return std::string(e.what()) + "|" + e.file();
            }
        });
        // The search must report the fixed message and carry the path in the error's file(),
        // joined here with a bar.
        const std::string expected = std::string(kFileTooLargeMessage) + "|" + paths_[0];
        return searched == expected ? "named" : "expected " + expected + ", got " + searched;
    };
    // In this style GoogleTest starts the test program anew for the death test instead of only
    // forking, so the child does not inherit memory freed by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // verdict() is called inside the macro's statement because only the child evaluates that. The
    // pattern is matched against what the child writes to stderr, so any other verdict fails the
    // test and is shown.
    EXPECT_EXIT(test::ExitWith(verdict(), "named", {dir_.Path()}), ::testing::ExitedWithCode(0),
                "^named$");
}

}  // namespace
}  // namespace gleanor
