// The search over all labels: the same outcome as searching every file anew for every label.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/BatchSearch.h"
#include "core/Collation.h"
#include "core/FoundFiles.h"
#include "core/LabelIndex.h"
#include "core/LabelSearch.h"
#include "core/LabelledFiles.h"
#include "core/Paths.h"
#include "core/ResultsExport.h"
#include "core/Work.h"
#include "documents/Errors.h"
#include "support/RefusedThreads.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

using test::Entry;
using test::GridRows;
using test::LabelledFile;
using test::ReadFile;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;

const std::string& kDatum = test::kResultsDatum;
// The tail of the refusal message, starting at the quote that closes the label. The reference
// batch and the refusal test both put the label before it, so the two cannot drift apart in
// wording.
const std::string kRefusal =
    "\": a label name holding \"/\" or \"\\\" would place its files outside the write directory.";

using BatchFunction = std::function<void(const TBatchInput&, TSearchState&, TWork*)>;

// One search of the batch written out plainly. On an error the counts tell of the rows kept,
// which cannot be saved as if complete.
void ReferenceSearch(const std::string& label, const std::shared_ptr<const TFoundFiles>& files,
                     TSearchState& state) {
    // These running counts serve only a search that ends well. A hit is counted before its cells
    // are read, so after an error they may be ahead of what can be shown.
    int hits = 0;
    int fileHits = 0;
    // The grid is emptied and flagged as changed before any file is read, so even a failure in the
    // first file replaces what the grid held.
    state.results.Reset(files);
    state.resultsChanged = true;
    try {
        for (std::size_t j = 0; j < files->Count(); ++j) {
            // The loaded document is stored in the state rather than in a local, so after the
            // search, or after an error while reading entries, the state still holds the file
            // loaded last. That is part of the compared outcome.
            state.mijnLabels = xml::mijn_labels::LoadMijnlabels((*files)[j]);
            const auto entries = state.mijnLabels->Mijnlabel();
            const int count = entries->Count();
            bool fileHit = false;
            for (int e = 0; e < count; ++e) {
                const auto entry = entries->Items(e);
                // Every entry's name is read to compare it, so an unreadable name stops the search
                // for any label, also for one it could not match. The comparison goes through the
                // collator of the file list: "Music" takes "MUSIC" too.
                if (!files->Collator().Equal(label, entry->Naam())) continue;
                ++hits;
                // A file counts once however many of its entries match, which keeps the file count
                // apart from the hit count.
                if (!fileHit) {
                    fileHit = true;
                    ++fileHits;
                }
                std::string values[6];
                std::string_view views[6];
                // Tells how many cells have been read so far, and is raised only after a cell
                // succeeds. With a start row of "nine" the name is read, the number throws, and
                // the count stays at 1.
                int filled = 0;
                try {
                    values[0] = entry->Naam();
                    filled = 1;
                    values[1] = std::to_string(entry->Startrij());
                    filled = 2;
                    values[2] = std::to_string(entry->Eindrij());
                    filled = 3;
                    // The times are taken as text, unlike the row numbers, so a malformed time
                    // such as "00:00:01" passes the search and fails only when the label is saved.
                    values[3] = entry->Starttijd();
                    filled = 4;
                    values[4] = entry->Eindtijd();
                    filled = 5;
                    values[5] = entry->Tekst();
                    filled = 6;
                } catch (...) {
                    // The partly read hit is kept as a shorter row before the error goes on. An
                    // unreadable text, the sixth cell, leaves a row of five cells. The views point
                    // into the local strings, so the row must be added while those still exist.
                    for (int v = 0; v < filled; ++v) views[v] = values[v];
                    state.results.AddRow(static_cast<std::uint32_t>(j), views, filled);
                    throw;
                }
                for (int v = 0; v < filled; ++v) views[v] = values[v];
                state.results.AddRow(static_cast<std::uint32_t>(j), views, filled);
            }
        }
    } catch (...) {
        // Counted from the grid instead of from the counters, so the texts agree with the rows
        // that are really there. Saving is switched off because the rows stop at the failing
        // entry.
        const TSearchCounts kept = CountRows(state.results);
        state.filesFoundText = FilesFoundText(kept.files) + " for \"" + label + "\"";
        state.itemsFoundText = ItemsFoundText(kept.hits) + " for \"" + label + "\"";
        state.saveEnabled = false;
        throw;
    }
    // For "Music" in the unchanged corpus the matches are two in the first file, two in the third
    // and one in the sixth, so the texts speak of 3 files and 5 items.
    state.filesFoundText = std::to_string(fileHits) + " files found for \"" + label + "\"";
    state.itemsFoundText = std::to_string(hits) + " items found for \"" + label + "\"";
}

// The batch written out plainly: every catalogue row searches every file anew, then saves.
void ReferenceSearchAllLabels(const TBatchInput& input, TSearchState& state, TWork*) {
    // The directory is checked before the log is cleared, so a refused directory leaves the
    // earlier log lines standing.
    CheckWriteDirectory(input.schrijfDir);
    state.log.Clear();
    std::uint64_t hits = 0;
    for (const std::string& label : input.labels) {
        state.zoekwoord = label;
        // The search runs outside the try block below. When it throws, no "Not saved" line is
        // logged and the save name is still that of the label before.
        ReferenceSearch(label, input.files, state);
        state.fnSave = IncludeTrailingDelimiter(input.schrijfDir) + ProposedResultsName(label);
        try {
            // The label is checked after its search and inside the try block, so a refused label
            // has its hits in the grid, its counts in the texts and a "Not saved" line in the log.
            if (label.find_first_of("/\\") != std::string::npos) {
                throw UnsafePathError("Cannot save the results of label \"" + label + kRefusal);
            }
            // The log is passed along because the line for the text file is added during the save.
            // The document's line is added below, once the call has returned, which gives the
            // order text file, then document.
            SaveResults(state.fnSave, label, state.results, input.datum, state.fnExcel, state.log);
        } catch (...) {
            state.log.Add("Not saved: " + state.fnSave);
            throw;
        }
        state.log.Add(state.fnSave);
        // A pair is recorded only after the save returned, so a label that failed part-way never
        // appears among the pairs in place.
        state.written.push_back({state.fnSave, state.fnExcel});
        hits += CountRows(state.results).hits;
    }
    // Reached only when every label was saved. Repeated catalogue rows count again, both as pairs
    // and in the hits; an empty catalogue still gets this one line.
    state.log.Add("Saved " + GroupedNumber(input.labels.size()) + " label pairs (" +
                  GroupedNumber(hits) + " hits) into " + input.schrijfDir);
}

// Everything a batch leaves behind.
struct Outcome {
    // Kind and message are joined, so two errors with the same wording but of different types
    // still compare as different.
    std::string error;  // kind and message, or "" when the batch completed
    bool logCleared = false;
    std::vector<std::string> log;
    Rows grid;  // empty with gridKept when the grid was left as it was
    bool gridKept = false;
    std::string zoekwoord, fnSave, fnExcel, filesFoundText, itemsFoundText, loadedFile;
    bool saveEnabled = false;
    std::map<std::string, std::string> written;  // files of the write directory and their bytes
    std::vector<std::string> pairs;  // the pairs the batch says it put in place, text file first
};

// Reads a folder tree into a map from relative path to file content. Folders get a marker in place
// of bytes, so a folder that blocks a result file is compared as well, and a stray file at any
// depth shows up as an extra key.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string relative = std::filesystem::relative(item.path(), folder).string();
        files[relative] = item.is_directory() ? "<folder>" : ReadFile(item.path().string());
    }
    return files;
}

// One corpus and catalogue with what the plain batch must make of them. The expected error and log
// length are checked against the reference run, and the batch under test is then compared with
// that run in full.
struct Scenario {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name and content, in list order
    std::vector<std::string> labels;                         // catalogue column 3
    std::string expectedError;  // how the error begins ("" when the batch completes)
    // Two lines for each label saved, plus one closing line or one "Not saved" line. A batch that
    // fails while searching a label adds no line for it, so its number is even.
    std::size_t expectedLogLines;
    std::vector<std::string> folders = {};  // made in the write directory, where a file would go
};

// GoogleTest finds this by overload lookup and prints the scenario's name in its messages instead
// of a dump of the bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class BatchSearchTest : public ::testing::TestWithParam<Scenario> {
protected:
    // The file list is built from the collator, so the collator has to be declared first: members
    // are initialised in the order of declaration, not in that of this list.
    BatchSearchTest() : collator_("en_US"), files_(std::make_shared<TFoundFiles>(collator_)) {}

    void SetUp() override {
        const Scenario& s = GetParam();
        std::vector<std::string> paths;
        for (const auto& [name, content] : s.files) paths.push_back(corpus_.Write(name, content));
        files_->AddAll(paths);
        // Grid rows refer to files by their place in the list, and the error met first depends on
        // that order too. A fatal failure here keeps the test body from running on a list in
        // another order.
        ASSERT_EQ(files_->Items(), paths);
        writeDir_ = out_.MakeDir("write dir");
    }

    // Runs a batch whose hits may take `budget` bytes of memory: with the default every hit of
    // these small corpora stays in memory; with a budget of one byte every hit goes to the
    // temporary file as soon as it is taken.
    Outcome Run(const BatchFunction& batch, std::size_t budget = std::size_t{64} << 20) {
        // All runs of a test share one write directory, since its path appears in the log and the
        // names compared. Emptying it first keeps the files of one run from passing as those of
        // the next.
        std::filesystem::remove_all(writeDir_);
        std::filesystem::create_directory(writeDir_);
        const Scenario& s = GetParam();
        for (const std::string& folder : s.folders) {
            // A folder bearing the name of a result file makes the save of just that file fail,
            // while the labels before it are saved as usual.
            std::filesystem::create_directory(std::filesystem::path(writeDir_) / folder);
        }
        TBatchInput input;
        input.labels = s.labels;
        input.files = files_;
        input.schrijfDir = writeDir_;
        input.datum = kDatum;
        input.memoryBudget = budget;
        TSearchState state;
        // Recognisable starting values show whether a batch left a field alone. With an empty
        // catalogue, for instance, both batches must leave "before" and the old texts as they are.
        state.zoekwoord = "before";
        state.fnSave = "before.xml";
        state.fnExcel = "before.csv";
        state.filesFoundText = "old files";
        state.itemsFoundText = "old items";
        state.saveEnabled = true;

        Outcome o;
        try {
            batch(input, state, nullptr);
        } catch (const Error& e) {
            o.error = std::string(e.kind()) + ": " + e.what();
        }
        o.logCleared = state.log.Cleared();
        o.log = state.log.Items();
        // The grid is read only when the batch flagged it as changed; otherwise the outcome
        // records that it was left alone, which differs from a grid that was emptied.
        o.gridKept = !state.resultsChanged;
        if (state.resultsChanged) o.grid = GridRows(state.results);
        o.zoekwoord = state.zoekwoord;
        o.fnSave = state.fnSave;
        o.fnExcel = state.fnExcel;
        o.filesFoundText = state.filesFoundText;
        o.itemsFoundText = state.itemsFoundText;
        o.saveEnabled = state.saveEnabled;
        o.loadedFile = state.mijnLabels ? state.mijnLabels->Datum() : "<none>";
        // Taken after the batch has returned or thrown, so files left behind by a failed save are
        // included.
        o.written = Snapshot(writeDir_);
        for (const TResultPair& pair : state.written) {
            o.pairs.push_back(pair.textFile);
            o.pairs.push_back(pair.document);
        }
        return o;
    }

    LabelCollator collator_;
    std::shared_ptr<TFoundFiles> files_;
    TempDir corpus_;
    TempDir out_;
    std::string writeDir_;
};

// Compares field by field with non-fatal checks, so one run reports every difference and not just
// the first.
void ExpectSameOutcome(const Outcome& actual, const Outcome& expected) {
    EXPECT_EQ(actual.error, expected.error);
    EXPECT_EQ(actual.logCleared, expected.logCleared);
    EXPECT_EQ(actual.log, expected.log);
    EXPECT_EQ(actual.gridKept, expected.gridKept);
    EXPECT_EQ(actual.grid, expected.grid);
    EXPECT_EQ(actual.zoekwoord, expected.zoekwoord);
    EXPECT_EQ(actual.fnSave, expected.fnSave);
    EXPECT_EQ(actual.fnExcel, expected.fnExcel);
    EXPECT_EQ(actual.filesFoundText, expected.filesFoundText);
    EXPECT_EQ(actual.itemsFoundText, expected.itemsFoundText);
    EXPECT_EQ(actual.saveEnabled, expected.saveEnabled);
    EXPECT_EQ(actual.loadedFile, expected.loadedFile);
    EXPECT_EQ(actual.written, expected.written);
    EXPECT_EQ(actual.pairs, expected.pairs);
}

TEST_P(BatchSearchTest, GivesTheOutcomeOfSearchingEveryFileForEveryLabel) {
    // The reference runs once. Its outcome holds copies of the logs and file contents, so the
    // later runs may empty the write directory without touching it.
    const Outcome expected = Run(ReferenceSearchAllLabels);
    // The reference is first held to the scenario's own expectations. Without this, a scenario
    // that no longer provokes its error would still pass, as both batches would agree on the wrong
    // thing.
    const std::string& start = GetParam().expectedError;
    if (start.empty()) {
        EXPECT_EQ(expected.error, "");
    } else {
        // Only the beginning is compared, because some messages go on with a path or a detail that
        // the table does not spell out.
        EXPECT_EQ(expected.error.substr(0, start.size()), start) << expected.error;
    }
    EXPECT_EQ(expected.log.size(), GetParam().expectedLogLines);
    // The pairs said to be in place are the files in the write directory, no more, no less (a
    // label that comes twice in the catalogue writes its pair twice).
    std::set<std::string> files;
    // The snapshot has relative names and the pairs have full paths, so the write directory is put
    // in front. Folders placed there by the scenario are left out, as no batch claims to have
    // written them.
    for (const auto& [name, bytes] : expected.written) {
        if (bytes != "<folder>") files.insert(writeDir_ + "/" + name);
    }
    EXPECT_EQ(std::set<std::string>(expected.pairs.begin(), expected.pairs.end()), files);

    {
        SCOPED_TRACE("hits held in memory");
        ExpectSameOutcome(Run(SearchAllLabels), expected);
    }
    {
        SCOPED_TRACE("hits spilled to a temporary file");
        // One byte is less than any hit needs, so no hit can stay in memory and the whole
        // read-back path is used even for these small corpora.
        ExpectSameOutcome(Run(SearchAllLabels, 1), expected);
    }
    {
        SCOPED_TRACE("spilled, and their numerals converted again as each part is written");
        // The setting is shared by the whole process, so the old value is put back before the
        // comparison and the later runs are not affected.
        const std::size_t kept = internal::keptNumberBytes;
        internal::keptNumberBytes = 0;
        const Outcome outcome = Run(SearchAllLabels, 1);
        internal::keptNumberBytes = kept;
        ExpectSameOutcome(outcome, expected);
    }
    {
        SCOPED_TRACE("no thread to be had: the files are read and saved on this thread");
        const test::RefusedThreads refused;
        ExpectSameOutcome(Run(SearchAllLabels), expected);
    }
    // From the label index: written with every file read, then with every file taken from it.
    // Only the file loaded last differs: none is loaded when every file comes from the index.
    const TempDir cache;
    TIndexUse use;
    // Both passes below use this one place, so the second finds the index that the first wrote.
    // The index lies in a folder of its own, outside the corpus and the write directory, and so
    // never shows in a snapshot.
    const TIndexPlace place{cache.PathOf("corpus.index"), corpus_.Path(), &use};
    const auto indexed = [&](const TBatchInput& input, TSearchState& state, TWork* work) {
        // The batch input arrives as const, so the index is added to a copy. This lets the indexed
        // batch run through the same harness as the others.
        TBatchInput withIndex = input;
        withIndex.index = place;
        SearchAllLabels(withIndex, state, work);
    };
    for (const char* pass : {"index written", "index used"}) {
        SCOPED_TRACE(pass);
        if (std::string(pass) == "index used") test::NextClockTick();
        Outcome outcome = Run(indexed);
        if (std::string(pass) == "index used") {
            // Only files whose failure the index cannot hold (the system's) are read again.
            if (files_->Count() > 0 && !GetParam().labels.empty()) EXPECT_GT(use.fromIndex, 0u);
            // Replaced by the expected value so that this one permitted difference passes while
            // all other fields are still compared.
            outcome.loadedFile = expected.loadedFile;
        }
        ExpectSameOutcome(outcome, expected);
    }
}

// The single search reads plain values straight from the tree: for every label of every corpus
// it must leave what reading each entry through its accessors leaves, up to the same error.
TEST_P(BatchSearchTest, SingleSearchGivesWhatTheAccessorsGive) {
    for (const std::string& label : GetParam().labels) {
        SCOPED_TRACE(label);
        TSearchState expected;
        std::string expectedError;
        try {
            ReferenceSearch(label, files_, expected);
        } catch (const Error& e) {
            expectedError = std::string(e.kind()) + ": " + e.what();
        }
        TResultsGrid results;
        xml::mijn_labels::IXMLMijnlabelsType loaded;
        std::string error;
        try {
            SearchLabel(label, files_, results, nullptr, loaded);
        } catch (const Error& e) {
            error = std::string(e.kind()) + ": " + e.what();
            // The labelled file's name is carried apart from the message, so comparing messages
            // alone would not notice that it is absent.
            EXPECT_NE(e.file(), "") << "the error names no file";
        }
        EXPECT_EQ(error, expectedError);
        EXPECT_EQ(GridRows(results), GridRows(expected.results));
        // The document loaded last is handed out through the last argument. It must be the same
        // one as in the reference, also when the search stopped early.
        EXPECT_EQ(loaded ? loaded->Datum() : "<none>",
                  expected.mijnLabels ? expected.mijnLabels->Datum() : "<none>");
    }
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
    // An empty std::function tests as false, so calling without an argument gives the corpus
    // unchanged.
    if (change) change(entries);
    std::vector<std::pair<std::string, std::string>> files;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The position gives the letter: 0 becomes a_labels.xml and 5 becomes f_labels.xml. The
        // fifth file is a labelled file without entries.
        const std::string name = std::string(1, char('a' + i)) + "_labels.xml";
        files.emplace_back(name, LabelledFile("file " + name, entries[i]));
    }
    return files;
}

// Ends with a label that has two hits in one file, so that the last counts tell files from hits.
const std::vector<std::string> kLabels = {"Music",   "",      "music", "a b",  "Speech",
                                          "Unknown", "Noise", "a_b",   "Music"};

// The number after the error is the count of log lines. Nine labels saved give 9 * 2 + 1 = 19. A
// bad time in "Speech", the fifth label, gives 4 * 2 + 1 = 9. An unreadable row of "Noise", the
// seventh, fails in the search and gives 6 * 2 = 12.
INSTANTIATE_TEST_SUITE_P(
    Corpora, BatchSearchTest,
    ::testing::Values(
        Scenario{"Complete", Corpus(), kLabels, "", 19},
        Scenario{"BadTimeCellInTheMiddle",
                 Corpus([](auto& e) { e[3][0] = Entry("Speech", "4", "5", "00:00:01", "7", "d"); }),
                 kLabels, "ConvertError: '00:00:01' is not a valid integer value for Int64 type",
                 9},
        Scenario{"CorruptFileInTheMiddle",
                 [] {
                     auto files = Corpus();
                     // The inner element is never closed, so the third file cannot be parsed.
                     // Every label reads all files, so the first label already fails and nothing
                     // is logged.
                     files[2].second = "<mijnlabels><mijnlabel></mijnlabels>";
                     return files;
                 }(),
                 kLabels, "XmlParseError: ", 0},
        Scenario{"UnreadableNameInTheMiddle", Corpus([](auto& e) {
                     // An element inside the name splits its text. The entry is placed between two
                     // hits for "Music", so the first stays in the grid and the second is never
                     // reached.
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
                     // The name matches the first label in another case, so the entry is a hit.
                     // Its text, made of a CDATA part and plain text, is the last cell read, and
                     // the row is kept with five cells.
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
                     // The unusual row numbers convert, but the empty start time does not. That
                     // shows only on saving "Noise", the seventh label: six pairs give twelve
                     // lines and "Not saved" makes thirteen.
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
                     // The processing instructions carry the names of the value elements but are
                     // not elements. The entry must count for "Speech" and not for "Noise", with
                     // the text of the real element.
                     e[5].push_back(
                         "<mijnlabel startrij=\"1\" eindrij=\"2\" starttijd=\"3\" "
                         "eindtijd=\"4\"><?naam Noise?><naam>Speech</naam><?tekst no?>"
                         "<tekst>the element's text</tekst></mijnlabel>");
                 }),
                 kLabels, "", 19},
        Scenario{"MissingRowOfALaterLabel", Corpus([](auto& e) {
                     // "Silence" also has a good entry in the fourth file, which is found first.
                     // Its row stays in the grid when the missing start row of this one stops the
                     // search; the two log lines are those of "Music".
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
        Scenario{"EmptyCatalogue", Corpus(), {}, "", 1},
        Scenario{"NoFiles", {}, {"Music", "", "a b"}, "", 7},
        Scenario{"EmptyRowsOverAndOver", Corpus(), std::vector<std::string>(12), "", 25},
        // Labels of many hits: spilled, they are read back and written in many parts; a bad
        // cell in a late part still stops the save before anything is written.
        Scenario{"ManyHitsOfALabel", Corpus([](auto& e) {
                     // The 400 entries go round the six files. Every fifth is "NOISE", so 320 are
                     // added for "Music" and 80 for "Noise". The text ends in 0 to 69 quote marks,
                     // which varies its length and needs escaping on output.
                     for (int i = 0; i < 400; ++i) {
                         const std::string n = std::to_string(i);
                         e[i % 6].push_back(Entry(i % 5 ? "Music" : "NOISE", n, n, n, n,
                                                  "many " + n + std::string(i % 70, '"')));
                     }
                 }),
                 kLabels, "", 19},
        Scenario{"ManyHitsAndABadTimeCellInALatePart", Corpus([](auto& e) {
                     // All 400 entries are for the first label. Number 390 falls in the first
                     // file, as 390 % 6 is 0, behind two older hits and 65 added ones, so the bad
                     // time is in the 68th hit. The only log line is "Not saved".
                     for (int i = 0; i < 400; ++i) {
                         const std::string n = std::to_string(i);
                         e[i % 6].push_back(
                             Entry("Music", n, n, i == 390 ? "0:1" : n, n, "many " + n));
                     }
                 }),
                 kLabels, "ConvertError: '0:1' is not a valid integer value for Int64 type", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A small batch: one labelled file below `dir`, the labels given, the write folder "out dir".
struct SmallBatch {
    explicit SmallBatch(const std::vector<std::string>& labels,
                        const std::vector<std::string>& entries = {
                            Entry("A b", "1", "1", "1", "1", "")}) {
        // The labelled file lies beside the write folder, not in it, so a snapshot of the whole
        // directory shows the input, the results and anything written outside the write folder.
        files->Add(dir.Write("a_labels.xml", LabelledFile("a", entries)));
        input.labels = labels;
        input.files = files;
        input.schrijfDir = dir.MakeDir("out dir");
        input.datum = kDatum;
    }
    // Declared before the file list because the list's initialiser uses it.
    LabelCollator collator{"en_US"};
    std::shared_ptr<TFoundFiles> files = std::make_shared<TFoundFiles>(collator);
    TempDir dir;
    TBatchInput input;
    TSearchState state;
};

TEST(BatchSearchLogTest, ListsTheTextFileAndThenTheDocumentOfEachLabel) {
    // The entry is spelled "A b", so the first label finds it despite the case and the second
    // finds nothing. A label without hits still gets its pair.
    SmallBatch b({"a b", "B"});
    const std::string out = b.input.schrijfDir;

    SearchAllLabels(b.input, b.state);

    EXPECT_TRUE(b.state.log.Cleared());
    // The last line says what the batch did, and the counts which label they count.
    EXPECT_EQ(b.state.log.Items(),
              (std::vector<std::string>{out + "/Results_a_b.csv", out + "/Results_a_b.xml",
                                        out + "/Results_B.csv", out + "/Results_B.xml",
                                        "Saved 2 label pairs (1 hits) into " + out}));
    EXPECT_EQ(b.state.notice, "Saved 2 label pairs (1 hits) into " + out);
    // After the batch the state describes the last label, here one with no hits, while the notice
    // speaks of the batch as a whole.
    EXPECT_EQ(b.state.zoekwoord, "B");
    EXPECT_EQ(b.state.fnSave, out + "/Results_B.xml");
    EXPECT_EQ(b.state.fnExcel, out + "/Results_B.csv");
    EXPECT_EQ(b.state.filesFoundText, "0 files found for \"B\"");
    EXPECT_EQ(b.state.itemsFoundText, "0 items found for \"B\"");
    // The document carries the label as the catalogue spells it, not as the entry does.
    EXPECT_NE(ReadFile(out + "/Results_a_b.xml").find("<naam>a b</naam>"), std::string::npos);
    EXPECT_NE(ReadFile(out + "/Results_a_b.csv").find("1\t1\t\t" + (*b.files)[0] + "\r\n"),
              std::string::npos);
}

TEST(BatchSearchRefusalTest, ALabelWithADelimiterStopsTheBatchBeforeWriting) {
    for (const std::string label : {"x/../../escaped", "x\\..\\..\\escaped"}) {
        SCOPED_TRACE(label);
        // The first label has no hits but is saved, the second has one hit and is refused, and the
        // third must not be reached.
        SmallBatch b({"first", label, "never"}, {Entry(label, "1", "2", "3", "4", "hit")});
        const std::string out = b.input.schrijfDir;
        // With this folder in place the path would resolve, to a file above the write directory.
        b.dir.MakeDir("out dir/Results_x");

        try {
            SearchAllLabels(b.input, b.state);
            ADD_FAILURE() << "no error";
        } catch (const UnsafePathError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot save the results of label \"" + label + kRefusal);
        }
        // The save name is set before the label is refused, so both the state and the log show the
        // path that was not written.
        const std::string fnSave = out + "/Results_" + label + ".xml";
        EXPECT_EQ(b.state.log.Items(),
                  (std::vector<std::string>{out + "/Results_first.csv", out + "/Results_first.xml",
                                            "Not saved: " + fnSave}));
        EXPECT_EQ(b.state.fnSave, fnSave);
        EXPECT_EQ(b.state.zoekwoord, label);
        EXPECT_EQ(b.state.itemsFoundText, "1 items found for \"" + label + "\"");
        // The refused label was searched before it was refused, so its hit is in the grid for the
        // user to see.
        EXPECT_EQ(GridRows(b.state.results),
                  (Rows{{"1", (*b.files)[0], label, "1", "2", "3", "4", "hit"}}));
        // The snapshot starts one level above the write folder, where an escaped file would land.
        // Only the first label's pair may have been added.
        EXPECT_EQ(Snapshot(b.dir.Path()),
                  (std::map<std::string, std::string>{
                      {"a_labels.xml", ReadFile((*b.files)[0])},
                      {"out dir", "<folder>"},
                      {"out dir/Results_x", "<folder>"},
                      {"out dir/Results_first.xml", ReadFile(out + "/Results_first.xml")},
                      {"out dir/Results_first.csv", ReadFile(out + "/Results_first.csv")}}));
    }
}

// Hits beyond the budget go to a temporary file in the folder for temporary files (TMPDIR). When
// that file cannot be made or written, the error names it, not the labelled file being read.
TEST(BatchSpillTest, TheTemporaryFileIsMadeInTmpdirAndItsFailureNamesIt) {
    TempDir tmp;
    struct Case {
        const char* name;
        std::string tmpdir;
        std::size_t fileSizeLimit;  // 0: none
        const char* reason;
    };
    const Case cases[] = {
        {"a folder that is not there", tmp.PathOf("missing"), 0, "No such file or directory"},
        {"a full disk", tmp.MakeDir("full"), 64 << 10, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 600 texts of 1000 characters come to some 600,000 bytes, far above both the budget
        // of 16 KB and the file limit of 64 KB. The corpus must be written before the limit is set
        // below, as it would exceed the limit itself.
        SmallBatch b({"A b"}, std::vector<std::string>(
                                  600, Entry("A b", "1", "1", "1", "1", std::string(1000, 'x'))));
        b.input.memoryBudget = 16 << 10;
        const test::ScopedEnvironment tmpdir("TMPDIR", c.tmpdir);
        std::optional<test::FileSizeLimit> limit;
        if (c.fileSizeLimit) limit.emplace(c.fileSizeLimit);
        try {
            SearchAllLabels(b.input, b.state);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(
                std::string(e.what()),
                std::string("Cannot keep the hits of the labels in a temporary file: ") + c.reason);
            // Only the beginning of the name is compared, since the rest differs from run to run.
            // A result of 0 from this search means that the name starts with the prefix.
            EXPECT_EQ(e.file().rfind(c.tmpdir + "/gleanor-hits-", 0), 0u) << e.file();
        }
        // The limit is lifted before the checks so that it cannot affect them. The folder must be
        // empty even after the failed write; in the first case there is no folder to look into.
        limit.reset();
        if (std::filesystem::exists(c.tmpdir)) EXPECT_TRUE(std::filesystem::is_empty(c.tmpdir));
    }
}

// Short of memory, the batch keeps fewer hits in memory; where even that does not fit, it says
// that its hits do not, and names no labelled file (each is small): never that one of them is
// too large.
TEST(BatchMemoryTest, RunningOutOfMemoryNamesTheHitBudgetAndNoFile) {
    // Each file holds 200 hits with 300 characters of text. With the 59 copies added below there
    // are 60 files and 12,000 hits, about 3.6 MB of text for the first label, while each file
    // alone stays small.
    SmallBatch b({"A b", "C"}, std::vector<std::string>(
                                   200, Entry("A b", "1", "1", "1", "1", std::string(300, 'x'))));
    for (int i = 1; i < 60; ++i)
        b.files->Add(b.dir.Write("f" + std::to_string(i) + "_labels.xml", ReadFile((*b.files)[0])));
    const std::string prefix =
        "Cannot keep the hits of the labels: the memory available is too small for the batch's "
        "hit budget of ";
    // The sizes cover a range because the point at which memory runs out is not fixed. Each size
    // may end in a complete save or in the one permitted error.
    for (const std::size_t kilobytes : {256, 1024, 2048, 4096, 8192}) {
        SCOPED_TRACE(std::to_string(kilobytes) + " KB");
        const std::string outcome =
            test::InChildWithLittleMemory(kilobytes << 10, [&]() -> std::string {
                try {
                    SearchAllLabels(b.input, b.state);
                    return "saved";
                } catch (const Error& e) {
                    // Message and file name travel back as one string, parted by a bar. A string
                    // that ends in the bar therefore has an empty file name.
                    return std::string(e.what()) + "|" + e.file();
                }
            });
        if (outcome == "saved") continue;
        EXPECT_EQ(outcome.rfind(prefix, 0), 0u) << outcome;
        // The budget is given in megabytes at the very end of the message, and nothing may follow
        // the bar.
        EXPECT_EQ(outcome.substr(outcome.size() - 4), " MB|") << outcome;
    }
}

TEST(BatchWriteDirectoryTest, TheRootOrNoFolderWritesNothing) {
    // Besides the empty name these are spellings of the root, among them one that reaches it only
    // when the dots are resolved, so comparing with "/" alone would not be enough.
    for (const std::string folder : {"", "/", "//", "/.", "/tmp/.."}) {
        SCOPED_TRACE(folder);
        SmallBatch b({"a b"});
        b.input.schrijfDir = folder;
        // A line from before the batch shows that the refusal comes ahead of the clearing of the
        // log.
        b.state.log.Add("kept");
        try {
            SearchAllLabels(b.input, b.state);
            ADD_FAILURE() << "no error";
        } catch (const UnsafePathError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Choose a write directory on the Settings tab first: the results of all "
                      "labels are not written into the file system's root.");
        }
        EXPECT_FALSE(b.state.log.Cleared());
        EXPECT_EQ(b.state.log.Items(), std::vector<std::string>{"kept"});
        EXPECT_FALSE(std::filesystem::exists("/Results_a_b.xml"));
    }
}

// A stop asked for between files or labels: the labels before it are in place, whole; nothing
// of the label it came before is written, and no temporary file is left.
struct CancelPoint {
    const char* name;
    bool beforeLabel;                  // stop before saving a label, or while the files are read
    std::size_t index;                 // the label (from 0) or the file it comes before
    std::vector<std::string> written;  // the result files left in the write directory
    // The log line that closes a cancelled batch. It names the label the stop came before; while
    // files are still being read, that is the first label.
    std::string lastLine;
};

void PrintTo(const CancelPoint& c, std::ostream* os) { *os << c.name; }

class BatchCancelTest : public ::testing::TestWithParam<CancelPoint> {};

TEST_P(BatchCancelTest, LeavesOnlyWholePairsOfTheLabelsBefore) {
    const CancelPoint& c = GetParam();
    LabelCollator collator("en_US");
    auto files = std::make_shared<TFoundFiles>(collator);
    TempDir dir;
    // Labels "A" and "B" have one hit in each of the five files and "C" has none, so a stop before
    // "C" also covers a label with nothing to show.
    for (int i = 0; i < 5; ++i) {
        files->Add(dir.Write("f" + std::to_string(i) + "_labels.xml",
                             LabelledFile("f", {Entry("A", "1", "1", "1", "1", "a"),
                                                Entry("B", "2", "2", "2", "2", "b")})));
    }
    TBatchInput input{{"A", "B", "C"}, files, dir.MakeDir("out"), kDatum};
    TSearchState state;
    TWork work;
    if (c.beforeLabel) {
        work.onLabel = [&](std::size_t label) {
            // Labels are reported counting from 1 while the table counts from 0. Index 1 thus
            // cancels when 2 is reported, which is before "B" is saved and after the pair of "A"
            // is in place.
            if (label == c.index + 1) work.Cancel();
        };
    } else {
        work.onStep = [&](std::size_t file, const TWork&) {
            // Files are reported counting from 0, so this index is used as it stands. No label has
            // been saved by then, whichever file it is.
            if (file == c.index) work.Cancel();
        };
    }

    EXPECT_THROW(SearchAllLabels(input, state, &work), TCancelled);

    std::vector<std::string> written;
    for (const auto& item : std::filesystem::directory_iterator(input.schrijfDir)) {
        written.push_back(item.path().filename().string());
    }
    // A directory iterator gives no fixed order. Sorted, each text file comes just before its
    // document, as in the table.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, c.written);
    std::vector<std::string> expectedLog;
    for (const std::string& name : c.written) {
        // Each text file stands for a whole pair: Results_A.csv gives the line for itself and the
        // one for Results_A.xml. The length check comes first so that the subtraction cannot wrap
        // around.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0) {
            const std::string base = input.schrijfDir + "/" + name.substr(0, name.size() - 4);
            expectedLog.push_back(base + ".csv");
            expectedLog.push_back(base + ".xml");
        }
    }
    expectedLog.push_back(c.lastLine);
    EXPECT_EQ(state.log.Items(), expectedLog);
    std::vector<std::string> pairs;
    for (const TResultPair& pair : state.written) {
        pairs.push_back(pair.textFile);
        pairs.push_back(pair.document);
    }
    // Without the closing line the expected log is exactly the list of files put in place, text
    // file first, so it serves for the recorded pairs too.
    expectedLog.pop_back();
    EXPECT_EQ(pairs, expectedLog);
    for (const std::string& name : c.written) {
        if (name.compare(name.size() - 4, 4, ".xml") != 0) continue;
        // The closing tag is written last, so finding it shows that the document was not cut off
        // when the batch stopped.
        EXPECT_NE(ReadFile(input.schrijfDir + "/" + name).find("</zoek>"), std::string::npos)
            << name << " is not whole";
    }
}

// The points cover both phases. Stops during reading leave no file at all, and stops before label
// 0, 1 or 2 leave no pair, one pair or two.
INSTANTIATE_TEST_SUITE_P(
    Points, BatchCancelTest,
    ::testing::Values(
        CancelPoint{"BeforeTheFirstFile", false, 0, {}, "Batch cancelled before label A"},
        CancelPoint{"BetweenFiles", false, 3, {}, "Batch cancelled before label A"},
        CancelPoint{"BeforeTheFirstLabel", true, 0, {}, "Batch cancelled before label A"},
        CancelPoint{"BeforeTheSecondLabel",
                    true,
                    1,
                    {"Results_A.csv", "Results_A.xml"},
                    "Batch cancelled before label B"},
        CancelPoint{"BeforeTheLastLabel",
                    true,
                    2,
                    {"Results_A.csv", "Results_A.xml", "Results_B.csv", "Results_B.xml"},
                    "Batch cancelled before label C"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gleanor
