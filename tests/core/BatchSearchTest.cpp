// The search over all labels: the same outcome as searching every file anew for every label.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/BatchSearch.h"
#include "core/Collation.h"
#include "core/FoundFiles.h"
#include "core/LabelSearch.h"
#include "core/LabelledFiles.h"
#include "core/Paths.h"
#include "core/ResultsExport.h"
#include "documents/Errors.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

using test::Entry;
using test::GridRows;
using test::LabelledFile;
using test::ReadFile;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;

const std::string kDatum = "05-03-2025";
const std::string kRefusal =
    "\": a label name holding \"/\" or \"\\\" would place its files outside the write directory.";

using BatchFunction = std::function<void(const TStringGrid&, const TFoundFiles&, const std::string&,
                                         const std::string&, TStringGrid&, TLines&, TBatchState&)>;

// The batch written out plainly: every catalogue row searches every file anew.
void ReferenceSearchAllLabels(const TStringGrid& catalogue, const TFoundFiles& files,
                              const std::string& schrijfDir, const std::string& datum,
                              TStringGrid& results, TLines& log, TBatchState& state) {
    const std::size_t n = files.Count();
    const std::size_t r = catalogue.RowCount();
    log.Clear();
    for (std::size_t row = 0; row < r; ++row) {
        state.zoekwoord = catalogue.Cell(3, row);
        int hits = 0;
        int fileHits = 0;
        results.SetRowCount(0);
        for (std::size_t j = 0; j < n; ++j) {
            state.mijnLabels = xml::mijn_labels::LoadMijnlabels(files[j]);
            const auto entries = state.mijnLabels->Mijnlabel();
            const int count = entries->Count();
            bool fileHit = false;
            for (int e = 0; e < count; ++e) {
                const auto entry = entries->Items(e);
                if (!files.Collator().Equal(state.zoekwoord, entry->Naam())) continue;
                ++hits;
                if (!fileHit) {
                    fileHit = true;
                    ++fileHits;
                }
                results.SetRowCount(hits);
                const std::size_t last = hits - 1;
                results.SetCell(0, last, std::to_string(j + 1));
                results.SetCell(1, last, files[j]);
                results.SetCell(2, last, entry->Naam());
                results.SetCell(3, last, std::to_string(entry->Startrij()));
                results.SetCell(4, last, std::to_string(entry->Eindrij()));
                results.SetCell(5, last, entry->Starttijd());
                results.SetCell(6, last, entry->Eindtijd());
                results.SetCell(7, last, entry->Tekst());
            }
        }
        state.filesFoundText = std::to_string(fileHits) + " files found";
        state.itemsFoundText = std::to_string(hits) + " items found";
        state.fnSave = IncludeTrailingDelimiter(schrijfDir) + ProposedResultsName(state.zoekwoord);
        try {
            if (state.zoekwoord.find_first_of("/\\") != std::string::npos) {
                throw UnsafePathError("Cannot save the results of label \"" + state.zoekwoord +
                                      kRefusal);
            }
            SaveResults(state.fnSave, state.zoekwoord, results, datum, state.fnExcel, log);
        } catch (...) {
            log.Add(state.fnSave);
            throw;
        }
        log.Add(state.fnSave);
    }
}

// Everything a batch leaves behind.
struct Outcome {
    std::string error;  // kind and message, or "" when the batch completed
    std::vector<std::string> log;
    Rows grid;
    std::string zoekwoord, fnSave, fnExcel, filesFoundText, itemsFoundText, loadedFile;
    std::map<std::string, std::string> written;  // files of the write directory and their bytes
};

std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string relative = std::filesystem::relative(item.path(), folder).string();
        files[relative] = item.is_directory() ? "<folder>" : ReadFile(item.path().string());
    }
    return files;
}

struct Scenario {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name and content, in list order
    std::vector<std::string> labels;                         // catalogue column 3
    std::string expectedError;  // how the error begins ("" when the batch completes)
    std::size_t expectedLogLines;
    std::vector<std::string> folders = {};  // made in the write directory, where a file would go
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class BatchSearchTest : public ::testing::TestWithParam<Scenario> {
protected:
    BatchSearchTest() : collator_("en_US"), files_(collator_) {}

    void SetUp() override {
        const Scenario& s = GetParam();
        std::vector<std::string> paths;
        for (const auto& [name, content] : s.files) paths.push_back(corpus_.Write(name, content));
        files_.AddAll(paths);
        ASSERT_EQ(files_.Items(), paths);
        writeDir_ = out_.MakeDir("write dir");
    }

    Outcome Run(const BatchFunction& batch) {
        std::filesystem::remove_all(writeDir_);
        std::filesystem::create_directory(writeDir_);
        const Scenario& s = GetParam();
        for (const std::string& folder : s.folders) {
            std::filesystem::create_directory(std::filesystem::path(writeDir_) / folder);
        }
        TStringGrid catalogue({"#", "Status", "Modified", "Name", "Description", "Proposer"},
                              s.labels.size());
        for (std::size_t r = 0; r < s.labels.size(); ++r) catalogue.SetCell(3, r, s.labels[r]);
        TStringGrid results(ResultsGridHeaders(), 100);
        results.SetCell(7, 99, "stale");
        TLines log;
        log.Add("old line");
        TBatchState state{"before", "before.xml", "before.csv", "old files", "old items", nullptr};

        Outcome o;
        try {
            batch(catalogue, files_, writeDir_, kDatum, results, log, state);
        } catch (const Error& e) {
            o.error = std::string(e.kind()) + ": " + e.what();
        }
        o.log = log.Items();
        o.grid = GridRows(results);
        o.zoekwoord = state.zoekwoord;
        o.fnSave = state.fnSave;
        o.fnExcel = state.fnExcel;
        o.filesFoundText = state.filesFoundText;
        o.itemsFoundText = state.itemsFoundText;
        o.loadedFile = state.mijnLabels ? state.mijnLabels->Datum() : "<none>";
        o.written = Snapshot(writeDir_);
        return o;
    }

    LabelCollator collator_;
    TFoundFiles files_;
    TempDir corpus_;
    TempDir out_;
    std::string writeDir_;
};

TEST_P(BatchSearchTest, GivesTheOutcomeOfSearchingEveryFileForEveryLabel) {
    const Outcome expected = Run(ReferenceSearchAllLabels);
    const Outcome actual = Run(SearchAllLabels);

    const std::string& start = GetParam().expectedError;
    if (start.empty()) {
        EXPECT_EQ(expected.error, "");
    } else {
        EXPECT_EQ(expected.error.substr(0, start.size()), start) << expected.error;
    }
    EXPECT_EQ(expected.log.size(), GetParam().expectedLogLines);
    EXPECT_EQ(actual.error, expected.error);
    EXPECT_EQ(actual.log, expected.log);
    EXPECT_EQ(actual.grid, expected.grid);
    EXPECT_EQ(actual.zoekwoord, expected.zoekwoord);
    EXPECT_EQ(actual.fnSave, expected.fnSave);
    EXPECT_EQ(actual.fnExcel, expected.fnExcel);
    EXPECT_EQ(actual.filesFoundText, expected.filesFoundText);
    EXPECT_EQ(actual.itemsFoundText, expected.itemsFoundText);
    EXPECT_EQ(actual.loadedFile, expected.loadedFile);
    EXPECT_EQ(actual.written, expected.written);
}

// A corpus with case variants, empty and missing names, a label used in no file and varied
// time texts; `change` edits it for one scenario.
std::vector<std::pair<std::string, std::string>> Corpus(
    const std::function<void(std::vector<std::vector<std::string>>&)>& change = {}) {
    std::vector<std::vector<std::string>> entries = {
        {Entry("Music", "1", "2", "1500", "2500", "a music"),
         Entry("speech", "3", "4", " 20", "$FF", "a speech"),
         "<mijnlabel startrij=\"5\" eindrij=\"6\" starttijd=\"7\" eindtijd=\"8\">"
         "<tekst>a nameless</tekst></mijnlabel>",
         Entry("Noise", "9", "10", "-5", "0x10", "a noise"),
         Entry("MUSIC", "-11", "12", "5000000000", "13", "a MUSIC\twith tab")},
        {"<mijnlabel startrij=\"1\" eindrij=\"1\" starttijd=\"1\" eindtijd=\"1\"><naam/>"
         "<tekst>b empty</tekst></mijnlabel>",
         Entry("a b", "2", "2", "2", "2", "b a b"),
         Entry("Speech", "3", "3", "3", "3", "b speech")},
        {Entry("Music", "1", "1", "1", "1", "c music 1"),
         "<mijnlabel startrij=\"2\" eindrij=\"2\" starttijd=\"2\" eindtijd=\"2\"/>",
         Entry("Music", "3", "3", "3", "3", "c music 2")},
        {Entry("Speech", "4", "5", "6", "7", "d speech"),
         Entry("Silence", "1", "1", "1", "1", "d")},
        {},
        {Entry("music", "8", "9", "10", "11", "f music"),
         Entry("Noise", "1", "2", "3", "4", "f n")},
    };
    if (change) change(entries);
    std::vector<std::pair<std::string, std::string>> files;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string name = std::string(1, char('a' + i)) + "_labels.xml";
        files.emplace_back(name, LabelledFile("file " + name, entries[i]));
    }
    return files;
}

// Ends with a label that has two hits in one file, so that the last counts tell files from hits.
const std::vector<std::string> kLabels = {"Music",   "",      "music", "a b",  "Speech",
                                          "Unknown", "Noise", "a_b",   "Music"};

INSTANTIATE_TEST_SUITE_P(
    Corpora, BatchSearchTest,
    ::testing::Values(
        Scenario{"Complete", Corpus(), kLabels, "", 18},
        Scenario{"BadTimeCellInTheMiddle",
                 Corpus([](auto& e) { e[3][0] = Entry("Speech", "4", "5", "00:00:01", "7", "d"); }),
                 kLabels, "ConvertError: '00:00:01' is not a valid integer value for Int64 type",
                 9},
        Scenario{"CorruptFileInTheMiddle",
                 [] {
                     auto files = Corpus();
                     files[2].second = "<mijnlabels><mijnlabel></mijnlabels>";
                     return files;
                 }(),
                 kLabels, "XmlParseError: ", 0},
        Scenario{"UnreadableNameInTheMiddle", Corpus([](auto& e) {
                     e[2].insert(e[2].begin() + 1, "<mijnlabel><naam>Mu<b/>sic</naam></mijnlabel>");
                 }),
                 kLabels, "XmlNodeError: Element \"naam\" does not contain a single text node", 0},
        Scenario{"UnreadableRowOfALaterLabel",
                 Corpus([](auto& e) { e[0][3] = Entry("Noise", "nine", "10", "1", "1", "a n"); }),
                 kLabels,
                 "VariantTypeCastError: Could not convert variant of type (OleStr) into type "
                 "(Integer)",
                 12},
        Scenario{"UnreadableTextOfTheFirstLabel", Corpus([](auto& e) {
                     e[2][2] =
                         "<mijnlabel startrij=\"3\" eindrij=\"3\" starttijd=\"3\" "
                         "eindtijd=\"3\"><naam>MUSIC</naam><tekst><![CDATA[x]]>y</tekst>"
                         "</mijnlabel>";
                 }),
                 kLabels, "XmlNodeError: Element \"tekst\" does not contain a single text node", 0},
        Scenario{"ValuesInOtherThanPlainForm", Corpus([](auto& e) {
                     e[5].push_back(
                         "<mijnlabel startrij=\"1\" eindrij=\"2\" starttijd=\"3\" "
                         "eindtijd=\"4\"><naam>Speech</naam></mijnlabel>");
                     e[5].push_back(
                         "<mijnlabel startrij=\" +7 \" eindrij=\"007\" starttijd=\"\" "
                         "eindtijd=\"4\"><naam><![CDATA[Noise]]></naam><tekst/></mijnlabel>");
                     e[5].push_back(
                         "<mijnlabel eindrij=\"2\" startrij=\"1\" eindtijd=\"4\" starttijd=\"3\" "
                         "startrij=\"9\"><naam>a b</naam><naam>Music</naam>"
                         "<tekst><![CDATA[a <cdata> text]]></tekst><tekst>second</tekst>"
                         "</mijnlabel>");
                 }),
                 kLabels, "ConvertError: '' is not a valid integer value for Int64 type", 13},
        Scenario{"ProcessingInstructionsNamedLikeValues", Corpus([](auto& e) {
                     e[5].push_back(
                         "<mijnlabel startrij=\"1\" eindrij=\"2\" starttijd=\"3\" "
                         "eindtijd=\"4\"><?naam Noise?><naam>Speech</naam><?tekst no?>"
                         "<tekst>the element's text</tekst></mijnlabel>");
                 }),
                 kLabels, "", 18},
        Scenario{"MissingRowOfALaterLabel", Corpus([](auto& e) {
                     e[5].push_back(
                         "<mijnlabel eindrij=\"2\" starttijd=\"3\" eindtijd=\"4\">"
                         "<naam>Silence</naam><tekst>no start row</tekst></mijnlabel>");
                 }),
                 std::vector<std::string>{"Music", "Silence"},
                 "VariantTypeCastError: Could not convert variant of type (Null) into type "
                 "(Integer)",
                 2},
        // A save that fails part-way, at the document or at the text file of a middle label.
        Scenario{"FolderInPlaceOfAMiddleDocument",
                 Corpus(),
                 kLabels,
                 "XmlSaveError: Cannot save \"",
                 7,
                 {"Results_a_b.xml"}},
        Scenario{"FolderInPlaceOfAMiddleTextFile",
                 Corpus(),
                 kLabels,
                 "FileCreateError: Cannot create file \"",
                 7,
                 {"Results_a_b.csv"}},
        Scenario{"FolderInPlaceOfTheLastTextFile",
                 Corpus(),
                 {"a b", "Speech", "Noise"},
                 "FileCreateError: Cannot create file \"",
                 5,
                 {"Results_Noise.csv"}},
        Scenario{"EmptyCatalogue", Corpus(), {}, "", 0},
        Scenario{"NoFiles", {}, {"Music", "", "a b"}, "", 6},
        Scenario{"EmptyRowsOverAndOver", Corpus(), std::vector<std::string>(12), "", 24}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BatchSearchLogTest, ListsTheTextFileAndThenTheDocumentOfEachLabel) {
    LabelCollator collator("en_US");
    TFoundFiles files(collator);
    TempDir dir;
    files.Add(dir.Write("a_labels.xml", LabelledFile("a", {Entry("A b", "1", "1", "1", "1", "")})));
    TStringGrid catalogue({"#", "Status", "Modified", "Name", "Description", "Proposer"}, 2);
    catalogue.SetCell(3, 0, "a b");
    catalogue.SetCell(3, 1, "B");
    TStringGrid results(ResultsGridHeaders(), 0);
    TLines log;
    TBatchState state;
    const std::string out = dir.MakeDir("out dir");

    SearchAllLabels(catalogue, files, out, kDatum, results, log, state);

    EXPECT_EQ(log.Items(),
              (std::vector<std::string>{out + "/Results_a_b.csv", out + "/Results_a_b.xml",
                                        out + "/Results_B.csv", out + "/Results_B.xml"}));
    EXPECT_EQ(state.zoekwoord, "B");
    EXPECT_EQ(state.fnSave, out + "/Results_B.xml");
    EXPECT_EQ(state.fnExcel, out + "/Results_B.csv");
    EXPECT_EQ(state.filesFoundText, "0 files found");
    EXPECT_EQ(state.itemsFoundText, "0 items found");
    EXPECT_NE(ReadFile(out + "/Results_a_b.xml").find("<naam>a b</naam>"), std::string::npos);
    EXPECT_NE(ReadFile(out + "/Results_a_b.csv").find("1\t1\t\t" + files[0] + "\r\n"),
              std::string::npos);
}

TEST(BatchSearchRefusalTest, ALabelWithADelimiterStopsTheBatchBeforeWriting) {
    for (const std::string label : {"x/../../escaped", "x\\..\\..\\escaped"}) {
        SCOPED_TRACE(label);
        LabelCollator collator("en_US");
        TFoundFiles files(collator);
        TempDir dir;
        files.Add(dir.Write("a_labels.xml",
                            LabelledFile("a", {Entry(label, "1", "2", "3", "4", "hit")})));
        const std::string out = dir.MakeDir("out");
        // With this folder in place the path would resolve, to a file above the write directory.
        dir.MakeDir("out/Results_x");
        TStringGrid catalogue({"#", "Status", "Modified", "Name", "Description", "Proposer"}, 3);
        catalogue.SetCell(3, 0, "first");
        catalogue.SetCell(3, 1, label);
        catalogue.SetCell(3, 2, "never");
        TStringGrid results(ResultsGridHeaders(), 0);
        TLines log;
        TBatchState state;

        try {
            SearchAllLabels(catalogue, files, out, kDatum, results, log, state);
            ADD_FAILURE() << "no error";
        } catch (const UnsafePathError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot save the results of label \"" + label + kRefusal);
        }
        const std::string fnSave = out + "/Results_" + label + ".xml";
        EXPECT_EQ(log.Items(), (std::vector<std::string>{out + "/Results_first.csv",
                                                         out + "/Results_first.xml", fnSave}));
        EXPECT_EQ(state.fnSave, fnSave);
        EXPECT_EQ(state.zoekwoord, label);
        EXPECT_EQ(state.itemsFoundText, "1 items found");
        EXPECT_EQ(GridRows(results), (Rows{{"1", files[0], label, "1", "2", "3", "4", "hit"}}));
        EXPECT_EQ(Snapshot(dir.Path()),
                  (std::map<std::string, std::string>{
                      {"a_labels.xml", ReadFile(files[0])},
                      {"out", "<folder>"},
                      {"out/Results_x", "<folder>"},
                      {"out/Results_first.xml", ReadFile(out + "/Results_first.xml")},
                      {"out/Results_first.csv", ReadFile(out + "/Results_first.csv")}}));
    }
}

}  // namespace
}  // namespace gleanor
