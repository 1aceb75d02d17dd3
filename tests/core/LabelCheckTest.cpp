// The check of the labelling: a small project with one planted case of each kind and the exact
// findings expected, the suggestion rule on near misses and non-matches, a stop part-way, and the
// report file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/CheckReport.h"
#include "core/CheckView.h"
#include "core/LabelCheck.h"
#include "core/LabelSearch.h"
#include "core/LabelSuggestion.h"
#include "core/Session.h"
#include "documents/Errors.h"
#include "documents/XML_mijn_labels.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

using test::ReadFile;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;

// An entry on a line of its own; an attribute given as "-" is left out.
std::string E(const std::string& naam, const std::string& startrij, const std::string& eindrij,
              const std::string& starttijd, const std::string& eindtijd) {
    // The name comes in as ready markup, so a caller can leave out the naam, pass an empty one or
    // nest an element in it. Values go in unescaped.
    std::string entry = "<mijnlabel";
    const auto attribute = [&](const char* name, const std::string& value) {
        if (value != "-") entry += std::string(" ") + name + "=\"" + value + "\"";
    };
    attribute("startrij", startrij);
    attribute("eindrij", eindrij);
    attribute("starttijd", starttijd);
    attribute("eindtijd", eindtijd);
    // The single newline here, with none elsewhere in the entry, is what lets File put one entry
    // on each line; the line numbers the tests expect depend on it.
    entry += ">" + naam + "<tekst>t</tekst></mijnlabel>\n";
    return entry;
}

std::string N(const std::string& name) { return "<naam>" + name + "</naam>"; }

// A labelled file whose entry k stands on line k + 1.
std::string File(const std::vector<std::string>& entries) {
    std::string text = "<mijnlabels>\n";
    for (const std::string& entry : entries) text += entry;
    return text + "</mijnlabels>\n";
}

class LabelCheckTest : public ::testing::Test {
protected:
    // Runs before any test body, so the variable is set by the time session_.Start() is called and
    // the configuration of the user running the tests stays out of it. The session object itself
    // is already constructed at this point.
    void SetUp() override { setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1); }

    // The planted project: a sound file (a), then one file per group of faults.
    void Plant() {
        // Nothing here may give a finding. The two music entries differ in case only and count as
        // one label; their times meet at 100 without overlapping. The first speech entry shares 0
        // to 50 with music, which is no overlap either, since the labels differ.
        work_.Write(
            "r/a_labels.xml",
            File({E(N("music"), "1", "2", "0", "100"), E(N("MUSIC"), "3", "4", "100", "200"),
                  E(N("speech"), "5", "6", "0", "50"), E(N("laughter"), "7", "8", "60", "70")}));
        // Six naming faults, one per entry. Rows and times are sound and the times lie apart, so
        // no entry earns a second finding.
        work_.Write(
            "r/b_labels.xml",
            File({E(N("laugther"), "1", "1", "0", "10"), E(N("muziek"), "2", "2", "20", "30"),
                  E(N("Laughter "), "3", "3", "40", "50"), E("<naam></naam>", "4", "4", "60", "70"),
                  E("", "5", "5", "80", "90"), E("<naam>a<b/>c</naam>", "6", "6", "100", "110")}));
        // Entries 1 to 4 have faulty rows, 5 to 7 faulty times. 99999999999 consists of digits
        // only but is beyond a 32-bit integer, so it gives the overflow message where "abc" gives
        // the conversion one.
        work_.Write(
            "r/c_labels.xml",
            File({E(N("music"), "-", "1", "0", "10"), E(N("music"), "2", "abc", "20", "30"),
                  E(N("music"), "99999999999", "3", "40", "50"),
                  E(N("music"), "5", "3", "60", "70"), E(N("music"), "6", "6", "00:00:01", "80"),
                  E(N("music"), "7", "7", "90", "-"), E(N("music"), "8", "8", "500", "100")}));
        // Entries 1 and 2 share the times 50 to 100. Entry 5 starts at 150, exactly where entry 2
        // ends, and must pass. Entries 3 and 4 are the same but for case, and must be reported as
        // a duplicate only, not as an overlap as well.
        work_.Write("r/d_labels.xml",
                    File({E(N("music"), "1", "1", "0", "100"), E(N("music"), "2", "2", "50", "150"),
                          E(N("speech"), "1", "2", "0", "10"), E(N("Speech"), "1", "2", "0", "10"),
                          E(N("music"), "3", "3", "150", "200")}));
        // The elements are never closed, so parsing fails; the path is kept so that
        // BrokenFileError can load the same file. The next file is well-formed and fails on its
        // root instead.
        broken_ = work_.Write("r/e_labels.xml", "<mijnlabels>\n<mijnlabel>\n");
        work_.Write("r/f_labels.xml", "<other/>\n");
        // Labels are counted from 1: label 4 equals label 2 but for case, label 5 has no name, and
        // label 6 is used by no entry. The file is only written here; a test that wants the
        // catalogue checks has to open it.
        catalogue_ = work_.Write("cat.xml",
                                 "<labels><label><naam>music</naam></label>"
                                 "<label><naam>speech</naam></label>"
                                 "<label><naam>laughter</naam></label>"
                                 "<label><naam>Speech</naam></label>"
                                 "<label><naam></naam></label>"
                                 "<label><naam>silence</naam></label></labels>");
        // The check works on the files found by the scan, so the scan has to be finished before a
        // test asks for a check.
        session_.Start();
        session_.RunNow(session_.Scan(work_.PathOf("r")));
    }

    std::string In(const std::string& name) const { return work_.PathOf("r/" + name); }

    // The load error of e_labels.xml as the check reports it, and its line.
    std::pair<std::string, std::string> BrokenFileError() const {
        // The expected text and line are taken from the loader's own exception, so the test does
        // not depend on the parser's wording. Should the file load after all, "loaded" comes back,
        // which matches no finding and fails the comparison.
        try {
            xml::mijn_labels::LoadMijnlabels(broken_);
        } catch (const Error& e) {
            return {SkipReason(e), std::to_string(LineOfLoadError(e.what()))};
        }
        return {"loaded", ""};
    }

    static Rows Table(const TCheckFindings& findings) {
        // Flattens the findings to text in column order, so that one comparison covers content,
        // order and number of findings, and a surplus finding fails as surely as a missing one.
        Rows rows;
        for (std::size_t i = 0; i < findings.Count(); ++i) {
            std::vector<std::string> row;
            for (std::size_t c = 0; c < kCheckColumns; ++c) row.push_back(findings.Cell(c, i));
            rows.push_back(row);
        }
        return rows;
    }

    // Members are destroyed in reverse order, so both directories outlive the session declared
    // after them. Keep them above it.
    TempDir config_;
    TempDir work_;
    TSession session_;
    std::string catalogue_;
    std::string broken_;
};

TEST_F(LabelCheckTest, FindsEachPlantedFaultOnceWithItsPlaceAndSuggestion) {
    Plant();
    session_.OpenCatalogue(catalogue_);
    const TOutcome outcome = session_.RunNow(session_.CheckLabelling());
    EXPECT_EQ(outcome.tab, TTab::Checks);
    ASSERT_TRUE(session_.Check());
    const auto [loadError, loadLine] = BrokenFileError();
    const std::string b = In("b_labels.xml"), c = In("c_labels.xml"), d = In("d_labels.xml");
    // Findings come file by file in list order, within a file by entry, and those of the catalogue
    // last. A finding on a whole file has no entry number, one on the catalogue has its label
    // number in that column and no line. Unreadable rows are errors, while rows in the wrong order
    // and faulty times are warnings.
    const Rows expected = {
        {"error", "unknown label", "laugther", b, "1", "2",
         "\u201Claugther\u201D is not in the catalogue", "did you mean \u201Claughter\u201D?"},
        {"error", "unknown label", "muziek", b, "2", "3",
         "\u201Cmuziek\u201D is not in the catalogue", ""},
        {"error", "unknown label", "Laughter ", b, "3", "4",
         "\u201CLaughter \u201D is not in the catalogue", "did you mean \u201Claughter\u201D?"},
        {"error", "empty label", "", b, "4", "5", "The naam is empty", ""},
        {"error", "empty label", "", b, "5", "6", "The entry has no naam", ""},
        {"error", "unreadable label", "", b, "6", "7",
         "Element \"naam\" does not contain a single text node", ""},
        {"error", "rows", "music", c, "1", "2",
         "Start row: Could not convert variant of type (Null) into type (Integer)", ""},
        {"error", "rows", "music", c, "2", "3",
         "End row: Could not convert variant of type (OleStr) into type (Integer)", ""},
        {"error", "rows", "music", c, "3", "4",
         "Start row: Overflow while converting variant of type (OleStr) into type (Integer)", ""},
        {"warning", "rows", "music", c, "4", "5", "Start row 5 is after end row 3", ""},
        {"warning", "times", "music", c, "5", "6",
         "Start time: '00:00:01' is not a valid integer value for Int64 type", ""},
        {"warning", "times", "music", c, "6", "7",
         "End time: '' is not a valid integer value for Int64 type", ""},
        {"warning", "times", "music", c, "7", "8", "Start time 500 is after end time 100", ""},
        {"warning", "overlap", "music", d, "2", "3", "Times overlap those of entry 1 (0 to 100)",
         ""},
        {"warning", "duplicate entry", "Speech", d, "4", "5",
         "Same label, rows and times as entry 3", ""},
        {"error", "unreadable file", "", In("e_labels.xml"), "", loadLine, loadError, ""},
        {"error", "unreadable file", "", In("f_labels.xml"), "", "", "Interface not supported", ""},
        {"warning", "duplicate catalogue label", "Speech", catalogue_, "4", "",
         "Equal to catalogue label 2 \u201Cspeech\u201D", ""},
        {"warning", "empty catalogue name", "", catalogue_, "5", "",
         "Catalogue label 5 has no name", ""},
        {"note", "unused label", "silence", catalogue_, "6", "", "No entry of any file uses it",
         ""},
    };
    EXPECT_EQ(Table(session_.Check()->findings), expected);
    EXPECT_NE(loadLine, "0");
    // Errors: six in b, three in c, one each in e and f. Warnings: four in c, two in d, two in the
    // catalogue. The five files are b to f: a has no findings, and the catalogue is not counted as
    // a file.
    EXPECT_EQ(session_.Check()->summary, "20 findings in 5 files: 11 errors, 8 warnings, 1 note");
}

TEST_F(LabelCheckTest, WithoutACatalogueRunsTheOtherChecksAndSaysSo) {
    Plant();
    session_.RunNow(session_.CheckLabelling());
    const TCheckFindings& findings = session_.Check()->findings;
    // The catalogue exists on disk but was not opened, so no finding may refer to it.
    for (std::size_t i = 0; i < findings.Count(); ++i) {
        EXPECT_NE(findings.Kind(i), TCheckKind::kUnknownLabel);
        EXPECT_NE(findings.Cell(kColFile, i), catalogue_);
    }
    // Of the 20 findings with a catalogue, six fall away: three unknown labels (11 - 3 = 8
    // errors), two catalogue warnings (8 - 2 = 6) and the one note. A count of zero is still
    // written out.
    EXPECT_EQ(session_.Check()->summary,
              "14 findings in 5 files: 8 errors, 6 warnings, 0 notes; catalogue checks skipped "
              "(no catalogue loaded)");
}

// The labelling pass fills the views it is asked for, reading each file once for all of them,
// and leaves the others as they were.
TEST_F(LabelCheckTest, OnePassFillsTheViewsAskedForAndLeavesTheOthers) {
    Plant();
    session_.OpenCatalogue(catalogue_);
    std::vector<std::size_t> steps;
    const auto run = [&](TLabellingViews views) {
        steps.clear();
        TWork work;
        // Records the index of each file as the pass reaches it, which shows whether a file is
        // read more than once.
        work.onStep = [&](std::size_t index, const TWork&) { steps.push_back(index); };
        auto job = session_.ReadLabelling(views);
        // A pass that includes the check is a Labelling job, with or without the overview; only
        // the overview alone makes an Overview job.
        EXPECT_EQ(job->Kind(), views.check ? TJob::TKind::Labelling : TJob::TKind::Overview);
        return session_.RunNow(std::move(job), &work);
    };
    // The planted folder has six files, a to f. Reading them once per view would give twelve steps
    // when both views are asked for.
    const std::vector<std::size_t> eachOnce{0, 1, 2, 3, 4, 5};

    // The first flag asks for the check, the second for the overview. The order of the three runs
    // matters: each looks at what the runs before it left in the session.
    EXPECT_EQ(run({false, true}).tab, TTab::Overview);
    EXPECT_EQ(steps, eachOnce);
    EXPECT_FALSE(session_.Check());
    const auto firstOverview = session_.Overview();
    ASSERT_TRUE(firstOverview);

    EXPECT_EQ(run({true, false}).tab, TTab::Checks);
    EXPECT_EQ(steps, eachOnce);
    const auto firstCheck = session_.Check();
    ASSERT_TRUE(firstCheck);
    // The check-only pass must leave the earlier overview in place, neither cleared nor rebuilt.
    EXPECT_EQ(session_.Overview(), firstOverview);

    EXPECT_EQ(run({true, true}).tab, TTab::Checks);
    EXPECT_EQ(steps, eachOnce);
    ASSERT_TRUE(session_.Check());
    ASSERT_TRUE(session_.Overview());
    // Both results must be new ones, even though the files have not changed and the contents
    // compared below are equal.
    EXPECT_NE(session_.Check(), firstCheck);
    EXPECT_NE(session_.Overview(), firstOverview);
    // Both views saw the same files: the overview counts what the check read.
    EXPECT_EQ(session_.Overview()->files + session_.Overview()->unreadable, 6u);
    // Files that cannot be read count as checked too: e and f are among the six.
    EXPECT_EQ(session_.Check()->run.checked, 6u);
    EXPECT_EQ(Table(session_.Check()->findings), Table(firstCheck->findings));
    EXPECT_EQ(session_.Overview()->entries, firstOverview->entries);
}

TEST_F(LabelCheckTest, AStopKeepsTheFindingsSoFarAndLeavesUnusedLabelsUnsaid) {
    Plant();
    session_.OpenCatalogue(catalogue_);
    TWork work;
    work.onStep = [&](std::size_t index, const TWork&) {
        // Cancels from within the run, when the step for the third file is announced. That file is
        // no longer checked, so only a and b count.
        if (index == 2) work.Cancel();
    };
    const TOutcome outcome = session_.RunNow(session_.CheckLabelling(), &work);
    EXPECT_TRUE(outcome.cancelled);
    const TCheckOutcome& check = *session_.Check();
    EXPECT_FALSE(check.run.completed);
    EXPECT_EQ(check.run.checked, 2u);
    // b's six findings, and the catalogue's two that need no file.
    ASSERT_EQ(check.findings.Count(), 8u);
    // With four files unread, nobody can tell whether "silence" is used, so a stopped check must
    // not call it unused.
    for (std::size_t i = 0; i < check.findings.Count(); ++i) {
        EXPECT_NE(check.findings.Kind(i), TCheckKind::kUnusedLabel);
    }
    // The six errors are from b and the two warnings from the catalogue, which again adds nothing
    // to the number of files.
    EXPECT_EQ(check.summary,
              "Check cancelled after 2 of 6 files; 8 findings in 1 file: 6 errors, 2 warnings, "
              "0 notes");
}

// A file that is empty, binary or of another root gets a finding and the check goes on.
TEST_F(LabelCheckTest, BadFilesGetAFindingEachAndTheCheckGoesOn) {
    work_.Write("r/1_labels.xml", "");
    // The length is given because the text starts with a zero byte: built from the literal alone,
    // the string would be empty and repeat the case of the first file.
    work_.Write("r/2_labels.xml", std::string("\x00\xFF\xFE<\x01", 5));
    work_.Write("r/3_labels.xml", "<mijnlabels><mijnlabel>");
    // A sound file after the bad ones. Its start and end are equal for both rows and times, which
    // is allowed: only a start after the end is a fault.
    work_.Write("r/4_labels.xml", File({E(N("x"), "1", "1", "1", "1")}));
    session_.Start();
    session_.RunNow(session_.Scan(work_.PathOf("r")));
    session_.RunNow(session_.CheckLabelling());
    const TCheckFindings& findings = session_.Check()->findings;
    ASSERT_EQ(findings.Count(), 3u);
    // The files are named 1 to 3 and listed in that order, so finding i belongs to file i + 1.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(findings.Kind(i), TCheckKind::kUnreadableFile);
        EXPECT_EQ(findings.Cell(kColFile, i), In(std::to_string(i + 1) + "_labels.xml"));
        EXPECT_FALSE(findings.Detail(i).empty());
    }
    // Unreadable files do not make the run count as stopped.
    EXPECT_TRUE(session_.Check()->run.completed);
}

struct TSuggestionCase {
    const char* name;
    const char* expected;  // "" for no suggestion
};

class SuggestionTest : public ::testing::TestWithParam<TSuggestionCase> {};

TEST_P(SuggestionTest, SuggestsTheOneCloseLabelOnly) {
    // Chosen for its conflicts: "sample-a" and "sample-b" are one letter apart, so "sample-c" is
    // equally close to both, and "cat" and "Cat." are the same once folded, where the first one is
    // expected.
    static const std::vector<std::string> catalogue = {
        "laughter",         "music",    "speech",   "Café noise", "door slam",
        "background music", "sample-a", "sample-b", "cat",        "Cat."};
    const TLabelSuggester suggester(catalogue);
    // The suggester answers with an index into the catalogue, or npos for none, which is turned
    // into the empty text the cases use.
    const std::size_t at = suggester.Suggest(GetParam().name);
    EXPECT_EQ(at == TLabelSuggester::npos ? std::string() : catalogue[at],
              std::string(GetParam().expected))
        << GetParam().name;
}

// Folding drops case, accents, spaces and punctuation, so "!!" leaves nothing to compare.
// "bakground musik" needs two edits, a missing c and a k for a c, and its length allows them.
// "musc" is a single edit from "music" but too short for a guess, while "laughing" is three edits
// from "laughter", too many for its length.
INSTANTIATE_TEST_SUITE_P(
    NearMissesAndNonMatches, SuggestionTest,
    ::testing::Values(
        // Equal once folded, whatever the length.
        TSuggestionCase{"Laughter ", "laughter"}, TSuggestionCase{"LAUGHTER!", "laughter"},
        TSuggestionCase{"cafe-noise", "Café noise"}, TSuggestionCase{"Music.", "music"},
        TSuggestionCase{"  c a t ", "cat"},
        // Within the edits allowed for the length.
        TSuggestionCase{"laugther", "laughter"}, TSuggestionCase{"speeech", "speech"},
        TSuggestionCase{"dor slam", "door slam"},
        TSuggestionCase{"backgroundmusik", "background music"},
        TSuggestionCase{"bakground musik", "background music"},
        // Too far, too short to guess, or two labels as close.
        TSuggestionCase{"muziek", ""}, TSuggestionCase{"musc", ""}, TSuggestionCase{"cats", ""},
        TSuggestionCase{"xyzzy", ""}, TSuggestionCase{"sample-c", ""},
        TSuggestionCase{"laughing", ""}, TSuggestionCase{"", ""}, TSuggestionCase{"!!", ""}));

TEST(EditDistanceTest, CountsSwapsAsOneEditAndStopsPastTheLimit) {
    const auto d = [](const char* a, const char* b, std::size_t limit) {
        return EditDistance(FoldedName(a), FoldedName(b), limit);
    };
    // Swapping the neighbours h and t is one edit; as two replacements it would be 2.
    EXPECT_EQ(d("laughter", "laugther", 2), 1u);
    EXPECT_EQ(d("kitten", "sitting", 5), 3u);
    // The real distance is 3. Once past the limit the result is limit + 1, which says "too far"
    // and is not a distance; likewise "ab" to "abcdef" is 4 but gives 3 at limit 2.
    EXPECT_EQ(d("kitten", "sitting", 1), 2u);
    EXPECT_EQ(d("abc", "abc", 0), 0u);
    EXPECT_EQ(d("ab", "abcdef", 2), 3u);
}

TEST(CheckReportTest, WritesTheTableAsTheResultsTextFileIsWritten) {
    TCheckFindings findings;
    const std::uint32_t file = findings.AddFile("/p/x_labels.xml", 0);
    // The numbers are the entry and the line. The suggestion is stored as the bare label, and the
    // wording around it is added when the cell is written.
    findings.Add(TSeverity::kError, TCheckKind::kUnknownLabel, file, 3, 7, "laugther", "has\ta tab",
                 "laughter");
    findings.Add(TSeverity::kWarning, TCheckKind::kTimes, file, 4, 0, "", "say \"hi\"");
    const TempDir dir;
    const std::string path = dir.PathOf("report.tsv");
    SaveCheckReport(path, findings);
    // The file starts with the UTF-8 byte order mark and its lines end in CR LF. A cell holding a
    // tab or a straight quote is put in quotes, with quotes inside it doubled; the curly quotes of
    // a suggestion need none of this.
    EXPECT_EQ(ReadFile(path),
              "\xEF\xBB\xBF"
              "Severity\tKind\tLabel\tFile\tEntry\tLine\tDetail\tSuggestion\r\n"
              "error\tunknown label\tlaugther\t/p/x_labels.xml\t3\t7\t\"has\ta tab\"\t"
              "did you mean \u201Claughter\u201D?\r\n"
              "warning\ttimes\t\t/p/x_labels.xml\t4\t\t\"say \"\"hi\"\"\"\t\r\n");

    // A report that cannot be written names the file and leaves nothing behind.
    const std::string missing = dir.PathOf("no/such/folder/report.tsv");
    try {
        SaveCheckReport(missing, findings);
        FAIL() << "saved";
    } catch (const FileCreateError& e) {
        // Only the start of the message is compared, since the reason that follows it comes from
        // elsewhere.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + missing + "\". ", 0), 0u)
            << e.what();
    }
}

TEST(CheckReportTest, SummaryCountsInWordsWithGroupedNumbers) {
    TCheckFindings findings;
    const std::uint32_t file = findings.AddFile("/p/a", 0);
    for (int i = 0; i < 1204; ++i) {
        // Indices 0 to 96 give 97 errors, 97 to 1186 give 1,090 warnings and 1187 to 1203 give 17
        // notes, so two of the numbers need a thousands separator.
        findings.Add(i < 97     ? TSeverity::kError
                     : i < 1187 ? TSeverity::kWarning
                                : TSeverity::kNote,
                     TCheckKind::kTimes, file, 1, 0, "", "d");
    }
    // A run left at its defaults adds no remark on a cancelled check or a skipped catalogue.
    TCheckRun run;
    EXPECT_EQ(CheckSummary(findings, run),
              "1,204 findings in 1 file: 97 errors, 1,090 warnings, 17 notes");
    // Zero takes the plural; the singular is for exactly one, as in "1 file" above.
    EXPECT_EQ(CheckSummary(TCheckFindings(), run),
              "0 findings in 0 files: 0 errors, 0 warnings, 0 notes");
}

// Sorting keeps the check's order among ties in both directions; numbers sort as numbers, empty
// cells first; the filters combine.
TEST(CheckViewTest, SortsByValueKeepingTiesAndFiltersBySeverityKindAndText) {
    TCheckFindings findings;
    const std::uint32_t b = findings.AddFile("/p/b", 1);
    const std::uint32_t a = findings.AddFile("/p/a", 0);
    findings.Add(TSeverity::kWarning, TCheckKind::kTimes, b, 10, 11, "x", "d1");
    findings.Add(TSeverity::kError, TCheckKind::kRows, a, 2, 0, "y", "d2");
    findings.Add(TSeverity::kWarning, TCheckKind::kOverlap, b, 10, 9, "x", "D3");
    findings.Add(TSeverity::kNote, TCheckKind::kUnusedLabel, TCheckFindings::kNone, 0, 0, "z",
                 "d4");
    const LabelCollator collator("en_US");
    TCheckView view;
    // The view is given a pointer, so the findings are declared before it and outlive it.
    view.Reset(&findings);
    const auto shown = [&] {
        std::vector<std::uint32_t> rows;
        for (std::size_t i = 0; i < view.ShownCount(); ++i) rows.push_back(view.ShownRow(i));
        return rows;
    };
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    view.ClickHeader(kColEntry, collator);
    // Row 3 has no entry number and comes first, then entry 2, then the two rows with entry 10 in
    // the check's order.
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{3, 1, 0, 2}));
    view.ClickHeader(kColEntry, collator);
    // Not the ascending order reversed: rows 0 and 2 tie and keep their order, so simply reversing
    // the list would be wrong.
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{0, 2, 1, 3}));
    view.ClickHeader(kColEntry, collator);  // back to the check's order
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    view.ClickHeader(kColLine, collator);
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{1, 3, 2, 0}));
    view.ClickHeader(kColSeverity, collator);
    // Severity sorts by rank, not by its word, which would put "note" before "warning". Rows 0 and
    // 2 are back in the check's order, so nothing of the previous sort by line remains.
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{1, 0, 2, 3}));

    TCheckFilter filter;
    // The filter has one bit per severity, at the position of its enum value; kinds works the same
    // way.
    filter.severities = 1u << static_cast<unsigned>(TSeverity::kWarning);
    view.SetFilter(filter);
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{0, 2}));  // still sorted by severity
    // The text is matched without regard to case, finding "D3", and narrows the severity filter,
    // which is still set.
    filter.text = "d3";
    view.SetFilter(filter);
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{2}));
    // Starting from a fresh filter lifts the severity and text conditions, so that only the kind
    // decides.
    filter = TCheckFilter();
    filter.kinds = 1u << static_cast<unsigned>(TCheckKind::kUnusedLabel);
    view.SetFilter(filter);
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{3}));
    // A new check keeps the filters the user set and drops the sort.
    view.Reset(&findings);
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{3}));
    EXPECT_FALSE(view.Sort().Sorted());
}

}  // namespace
}  // namespace gleanor
