// How the two result files reach the disk: links at the targets, temporaries, failures of the
// system and pairs that are replaced together or not at all; with unnamed and with named
// temporaries.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QString>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/LabelledFiles.h"
#include "core/ResultsExport.h"
#include "core/Work.h"
#include "documents/Errors.h"
#include "documents/ReplacingFile.h"
#include "support/RefusedThreads.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

using test::DataPath;
using test::ReadFile;
using test::ResultsGrid;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;

// The expected.xml and expected.csv of export_rows are what these rows give when saved with this
// date under the label "Music". A test that compares with those two files must pass the same three
// inputs.
const std::string& kDatum = test::kResultsDatum;
const std::vector<std::vector<std::string>>& kRows = test::kResultsRows;

// The names in a folder, hidden ones included.
std::set<std::string> Names(const std::string& folder) {
    // Lists one level, by each entry's own name: links are not followed, and "." and ".." are left
    // out. The set is sorted by byte, which later tests rely on to tell the temporary of the .csv
    // from that of the .xml.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A results grid as the rows WriteResults takes.
class GridAsRows : public TResultRows {
public:
    // The grid is a member, so it lives as long as the adapter whose Cell answers come from it.
    // Without a queue the tests pass a temporary adapter, gone once WriteResults returns; with a
    // queue the adapter has to outlive the queued work.
    explicit GridAsRows(const Rows& rows) : grid_(ResultsGrid(rows)) {}
    std::size_t RowCount() const override { return grid_.RowCount(); }
    std::string_view Cell(std::size_t col, std::size_t row) const override {
        return grid_.Cell(col, row);
    }

private:
    TStringGrid grid_;
};

// Runs the export and returns its error message, or "" when it succeeded.
std::string Save(const std::string& fnSave, const Rows& rows, std::string& fnExcel, TLines& log) {
    // Catching Error alone lets an exception of another kind fail the test. fnExcel and log belong
    // to the caller, so what was set in them before a failure can still be checked.
    try {
        SaveResults(fnSave, "Music", ResultsGrid(rows), kDatum, fnExcel, log);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// Runs every test once with unnamed temporaries and once with named ones.
class ResultFilesTest : public ::testing::TestWithParam<bool> {
protected:
    // The switch is a global, so it is set before the body of each test here and put back to true
    // afterwards; otherwise the "Named" run would change how later tests in the same process write
    // their files.
    void SetUp() override { xml::internal::useUnnamedTemporaries = GetParam(); }
    void TearDown() override { xml::internal::useUnnamedTemporaries = true; }
};

// The lambda turns the parameter into a readable suffix, so a failing test shows which kind of
// temporary was in use.
INSTANTIATE_TEST_SUITE_P(Temporaries, ResultFilesTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// Three kinds of link times three sets of linked targets make nine saves, each in a fresh folder.
// Whatever the link names, the result must be the same two ordinary files.
TEST_P(ResultFilesTest, ALinkAtATargetIsReplacedAndWhatItNamesIsUntouched) {
    enum Kind { kFile, kDangling, kFolder };
    const std::pair<Kind, const char*> kinds[] = {
        {kFile, "a link to a file elsewhere"},
        {kDangling, "a dangling link"},
        {kFolder, "a link to a folder"},
    };
    const std::vector<std::vector<std::string>> targets = {
        {"Results_Music.xml"}, {"Results_Music.csv"}, {"Results_Music.xml", "Results_Music.csv"}};
    for (const auto& [kind, name] : kinds) {
        for (const auto& linked : targets) {
            SCOPED_TRACE(std::string(name) + " at " + linked.back() +
                         (linked.size() > 1 ? " and the other" : ""));
            TempDir dir;
            const std::string victim = dir.Write("outside/victim.txt", "victim");
            const std::string folder = dir.MakeDir("outside/folder");
            dir.MakeDir("write");
            for (const std::string& target : linked) {
                // Nothing creates outside/absent.txt, so the third kind dangles. Had the save
                // written through that link, the file would appear in the listing of "outside"
                // below.
                const std::string to = kind == kFile     ? victim
                                       : kind == kFolder ? folder
                                                         : dir.PathOf("outside/absent.txt");
                ASSERT_EQ(::symlink(to.c_str(), dir.PathOf("write/" + target).c_str()), 0);
            }
            std::string fnExcel;
            TLines log;
            EXPECT_EQ(Save(dir.PathOf("write/Results_Music.xml"), kRows, fnExcel, log), "");

            for (const char* file : {"Results_Music.xml", "Results_Music.csv"}) {
                const std::string path = dir.PathOf(std::string("write/") + file);
                // symlink_status looks at the entry itself. The plain status call would follow a
                // link that was left in place to victim.txt and report a regular file, hiding the
                // failure.
                EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)))
                    << file;
            }
            EXPECT_EQ(ReadFile(dir.PathOf("write/Results_Music.xml")),
                      ReadFile(DataPath("export_rows/expected.xml")));
            EXPECT_EQ(ReadFile(dir.PathOf("write/Results_Music.csv")),
                      ReadFile(DataPath("export_rows/expected.csv")));
            // An exact comparison of names also shows that no temporary stayed behind.
            EXPECT_EQ(Names(dir.PathOf("write")),
                      (std::set<std::string>{"Results_Music.xml", "Results_Music.csv"}));
            EXPECT_EQ(ReadFile(victim), "victim");
            EXPECT_EQ(Names(dir.PathOf("outside")),
                      (std::set<std::string>{"victim.txt", "folder"}));
            EXPECT_TRUE(Names(folder).empty());
        }
    }
}

TEST_P(ResultFilesTest, UntilPlacedTheOldFilesStandAndADroppedExportLeavesNothing) {
    TempDir dir;
    const std::string fnSave = dir.Write("Results_Music.xml", "old document");
    const std::string csv = dir.Write("Results_Music.csv", "old text");
    // WriteResults does the writing and leaves the targets alone; putting the files in place is
    // the separate step of PlaceResults, which this test never calls.
    auto pending = WriteResults(fnSave, "Music", GridAsRows(kRows), kDatum);
    std::set<std::string> names = Names(dir.Path());
    // erase returns how many names it removed, so a sum of 2 proves both old files are present and
    // leaves nothing but temporaries in the set.
    EXPECT_EQ(names.erase("Results_Music.xml") + names.erase("Results_Music.csv"), 2u);
    if (GetParam()) {
        // The message is evaluated only when the check fails, that is when the set has a first
        // name to show.
        EXPECT_TRUE(names.empty()) << *names.begin();
    } else {
        // Hidden temporaries of a recognisable pattern, one per file.
        ASSERT_EQ(names.size(), 2u);
        // The names differ first at "csv" against "xml", so the sorted set has the text file's
        // temporary first and the document's last.
        EXPECT_TRUE(std::regex_match(
            *names.begin(), std::regex(R"(\.Results_Music\.csv\.gleanor-[0-9A-Za-z]{10})")))
            << *names.begin();
        EXPECT_TRUE(std::regex_match(
            *names.rbegin(), std::regex(R"(\.Results_Music\.xml\.gleanor-[0-9A-Za-z]{10})")))
            << *names.rbegin();
    }
    EXPECT_EQ(ReadFile(fnSave), "old document");
    EXPECT_EQ(ReadFile(csv), "old text");

    // Destroying the pending results without placing them has to remove the named temporaries too.
    pending.reset();
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"Results_Music.xml", "Results_Music.csv"}));
    EXPECT_EQ(ReadFile(fnSave), "old document");
    EXPECT_EQ(ReadFile(csv), "old text");
}

TEST_P(ResultFilesTest, AFailedWriteGivesTheSystemsReasonAndLeavesBothOldFiles) {
    // Rows whose text doubles in the text file, where each quote is written twice.
    Rows quotes = kRows;
    // 40000 quotes become 80000 bytes in the text file, over the 60000 limit of the second case,
    // while the document still fits. That makes the text file the one that fails.
    quotes[0][7] = std::string(40000, '"');
    Rows many;
    // 200 copies of the rows push the document past the 8192 limit of the first case.
    for (int i = 0; i < 200; ++i) many.insert(many.end(), kRows.begin(), kRows.end());
    struct Case {
        const char* name;
        Rows rows;
        rlim_t limit;
        bool textFails;
    };
    const Case cases[] = {
        {"the document", many, 8192, false},
        {"the text file", quotes, 60000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string fnSave = dir.Write("Results_Music.xml", "old document");
        const std::string csv = dir.Write("Results_Music.csv", "old text");
        std::string fnExcel = "before";
        TLines log;
        std::string message;
        {
            // The inner braces end the limit's life right after the save, so the checks and the
            // clean-up of the folder run without it.
            test::FileSizeLimit limit(c.limit);
            message = Save(fnSave, c.rows, fnExcel, log);
        }
        // The two files have differently worded messages, and both end in the system's text for
        // the error.
        EXPECT_EQ(message, c.textFails ? "Cannot create file \"" + csv + "\". File too large"
                                       : "Cannot save \"" + fnSave + "\": File too large");
        // fnExcel receives the text file's path once the document has succeeded, even if the text
        // file then fails. A failed document leaves it as the caller had it.
        EXPECT_EQ(fnExcel, c.textFails ? csv : "before");
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(ReadFile(fnSave), "old document");
        EXPECT_EQ(ReadFile(csv), "old text");
        EXPECT_EQ(Names(dir.Path()),
                  (std::set<std::string>{"Results_Music.xml", "Results_Music.csv"}));
    }
}

TEST_P(ResultFilesTest, AFolderThatAppearsAtATargetIsFoundBeforeEitherFileIsReplaced) {
    for (const bool atText : {false, true}) {
        SCOPED_TRACE(atText ? "at the text file" : "at the document");
        TempDir dir;
        const std::string fnSave = dir.Write("Results_Music.xml", "old document");
        const std::string csv = dir.Write("Results_Music.csv", "old text");
        // Both files are written while the targets are still ordinary files, so the folder made
        // below can be met only when placing.
        auto pending = WriteResults(fnSave, "Music", GridAsRows(kRows), kDatum);
        const std::string taken = atText ? csv : fnSave;
        std::filesystem::remove(taken);
        // MakeDir takes a path within the temporary folder, hence the bare file name.
        dir.MakeDir(std::filesystem::path(taken).filename().string());

        std::string fnExcel = "before";
        TLines log;
        try {
            // Both targets must be checked before the first replacement. Otherwise, with the
            // folder at the text file, the new document would already stand in place of the old
            // one when the error came.
            PlaceResults(*pending, fnExcel, log);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      atText ? "Cannot create file \"" + csv + "\". Is a directory"
                             : "Cannot save \"" + fnSave + "\": Is a directory");
        }
        // Named temporaries last as long as the pending results, so these go before the folder is
        // listed.
        pending.reset();
        // Reads the target that is still a file; the other one is now the folder.
        EXPECT_EQ(ReadFile(atText ? fnSave : csv), atText ? "old document" : "old text");
        EXPECT_TRUE(std::filesystem::is_directory(taken));
        EXPECT_EQ(Names(dir.Path()),
                  (std::set<std::string>{"Results_Music.xml", "Results_Music.csv"}));
    }
}

// A read-only file (no write bit, whoever runs the program) is refused, not replaced, and so is
// the pair it belongs to; also when it became read-only after the files were written.
TEST_P(ResultFilesTest, AReadOnlyTargetIsRefusedAndNothingIsReplaced) {
    struct Case {
        const char* name;
        bool document, text;  // which are read-only
        bool afterWriting;
    };
    const Case cases[] = {
        {"the document", true, false, false},
        {"the text file", false, true, false},
        {"both", true, true, false},
        {"the document, made read-only after writing", true, false, true},
        {"the text file, made read-only after writing", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string fnSave = dir.Write("Results_Music.xml", "old document");
        const std::string csv = dir.Write("Results_Music.csv", "old text");
        const auto makeReadOnly = [&] {
            // Replacing a file by renaming needs write permission on its folder, not on the file,
            // so the system alone would not stop it. The refusal has to come from a check of the
            // file's mode.
            if (c.document) std::filesystem::permissions(fnSave, std::filesystem::perms(0444));
            if (c.text) std::filesystem::permissions(csv, std::filesystem::perms(0444));
        };
        if (!c.afterWriting) makeReadOnly();
        std::string fnExcel = "before";
        TLines log;
        std::string message;
        try {
            // Writing and placing share one try block, so a refusal may come from either step. The
            // pending results are local to it and are gone, with their temporaries, before the
            // folder is listed.
            auto pending = WriteResults(fnSave, "Music", GridAsRows(kRows), kDatum);
            if (c.afterWriting) makeReadOnly();
            PlaceResults(*pending, fnExcel, log);
        } catch (const Error& e) {
            message = e.what();
        }
        // When both are read-only, the document is the one reported.
        EXPECT_EQ(message, c.document
                               ? "Cannot save \"" + fnSave + "\": The file is read-only"
                               : "Cannot create file \"" + csv + "\". The file is read-only");
        EXPECT_EQ(ReadFile(fnSave), "old document");
        EXPECT_EQ(ReadFile(csv), "old text");
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(Names(dir.Path()),
                  (std::set<std::string>{"Results_Music.xml", "Results_Music.csv"}));
    }
}

TEST_P(ResultFilesTest, ATargetNameOfNearlyTheLongestLengthIsSaved) {
    // 250 bytes: the temporary's name must be cut to fit, at a character.
    const std::string e = "\xC3\xA9";
    // Each character is two bytes, so the loop stops at 236; "xy" makes 238, and "Results_" and
    // ".xml" bring the name to 250. A named temporary adds a dot, ".gleanor-" and ten characters,
    // 270 in all against a limit of 255. Cutting the name to the 235 bytes that fit would split a
    // character: 227 bytes after "Results_" is an odd number.
    std::string label;
    while (label.size() + e.size() <= 237) label += e;
    label += "xy";
    const std::string name = "Results_" + label + ".xml";
    ASSERT_EQ(name.size(), 250u);
    TempDir dir;
    auto pending = WriteResults(dir.PathOf(name), "Music", GridAsRows(kRows), kDatum);
    // With unnamed temporaries the folder is still empty here and the loop has nothing to check.
    for (const std::string& entry : Names(dir.Path())) {
        EXPECT_LE(entry.size(), 255u);
        // Decoding replaces an incomplete UTF-8 sequence by a substitute character, so a name cut
        // inside a character does not come back the same.
        EXPECT_EQ(
            QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size())).toStdString(),
            entry)
            << "a character was cut";
    }
    std::string fnExcel;
    TLines log;
    PlaceResults(*pending, fnExcel, log);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{name, "Results_" + label + ".csv"}));
    EXPECT_EQ(ReadFile(dir.PathOf(name)), ReadFile(DataPath("export_rows/expected.xml")));
}

// Leaves in `folder` the temporaries of `saves` saves of `label`, made one after the other in one
// run that ended before they were done, as a process killed while it wrote them does. Returns
// the names each save left.
std::vector<std::set<std::string>> LeaveTemporaries(const std::string& folder,
                                                    const std::string& label, int saves) {
    // Named temporaries are forced whatever the test's parameter, since unnamed ones would leave
    // no names to find. The names come back from the child as one string, for two saves
    // "a\nb\n|c\nd\n|".
    const std::string told = test::InChild([&] {
        xml::internal::useUnnamedTemporaries = false;
        // Starts with what is already in the folder; insert reports true for a new name only, so
        // each save is credited with just the files it added.
        std::set<std::string> known = Names(folder);
        std::string names;  // of each save, a line each, each save ended by "|"
        for (int i = 0; i < saves; ++i) {
            // Never dropped: the child ends without removing what it wrote.
            WriteResults(folder + "/Results_" + label + ".xml", label, GridAsRows(kRows), kDatum)
                .release();
            for (const std::string& name : Names(folder)) {
                if (known.insert(name).second) names += name + "\n";
            }
            names += "|";
        }
        return names;
    });
    // One set is open from the start and each "|" opens the next, so two saves give three sets.
    // The last is empty and is dropped after the loop.
    std::vector<std::set<std::string>> left(1);
    std::string name;
    for (const char c : told) {
        if (c == '|') {
            left.emplace_back();
        } else if (c == '\n') {
            left.back().insert(name);
            name.clear();
        } else {
            name += c;
        }
    }
    left.pop_back();
    EXPECT_EQ(left.size(), static_cast<std::size_t>(saves)) << told;
    // Two names a save: the document's temporary and the text file's.
    for (const auto& names : left) EXPECT_EQ(names.size(), 2u) << told;
    return left;
}

// A save removes what an earlier save of the same files left behind, and nothing else: not the
// leftovers of other files, not a user's files of a like name, not a temporary that another
// program holds or that has a second name.
TEST_P(ResultFilesTest, AStaleTemporaryOfTheFilesSavedIsRemovedAndNoOtherFile) {
    TempDir dir;
    // Two saves of the same label: the pair of the first is protected below, and the pair of the
    // second is what the new save has to remove.
    const std::vector<std::set<std::string>> music = LeaveTemporaries(dir.Path(), "Music", 2);
    const std::vector<std::set<std::string>> other = LeaveTemporaries(dir.Path(), "Other", 1);
    ASSERT_EQ(music.size(), 2u);
    ASSERT_EQ(other.size(), 1u);
    const std::vector<std::string> users = {
        ".notes.gleanor-draft1",
        ".Results_Music.xml.gleanor-AbC123",      // the pattern of earlier versions
        ".Results_Music.xml.gleanor-AbC123WXYZ",  // no check of ours
        "Results_Music.xml.gleanor-x",
    };
    for (const auto& name : users) dir.Write(name, "the user's");
    // Of the first save's two: one is held by another program, the other has a second name.
    const std::string held = dir.PathOf(*music[0].begin());
    // By the order of the set, the held file is the text file's temporary and this one the
    // document's, so each protection is tried on a different file.
    const std::string linked = dir.PathOf(*music[0].rbegin());
    ASSERT_EQ(::link(linked.c_str(), dir.PathOf("second name").c_str()), 0);
    // A flock lock belongs to the open file, not to the process, so a lock taken here stands in
    // the way of the save in this same process as another program's would. Opening for reading is
    // enough to take it.
    const int holder = ::open(held.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    std::string fnExcel;
    TLines log;
    EXPECT_EQ(Save(dir.PathOf("Results_Music.xml"), kRows, fnExcel, log), "");
    ::close(holder);

    // Everything that must remain: the saved pair, the extra link, the protected first pair, the
    // other label's pair and the user's files. The second Music pair is left out on purpose.
    std::set<std::string> expected = {"Results_Music.xml", "Results_Music.csv", "second name"};
    expected.insert(music[0].begin(), music[0].end());
    expected.insert(other[0].begin(), other[0].end());
    expected.insert(users.begin(), users.end());
    EXPECT_EQ(Names(dir.Path()), expected);
    for (const auto& name : users) EXPECT_EQ(ReadFile(dir.PathOf(name)), "the user's") << name;
    // Guards the comparison above: had a name of the second pair also been among the expected
    // ones, equality would not prove its removal.
    for (const auto& name : music[1]) EXPECT_FALSE(expected.count(name)) << name;
}

TEST_P(ResultFilesTest, OnASerialQueueTheFirstFailureLeavesTheLaterPairsUnplaced) {
    for (const bool threads : {true, false}) {
        SCOPED_TRACE(threads ? "threads"
                             : "no thread to be had: the queue and the text file's "
                               "writer run on this thread");
        std::optional<test::RefusedThreads> refused;
        if (!threads) refused.emplace();
        TempDir dir;
        // Declared outside the queue's block, so the rows outlive all the work queued on them.
        const GridAsRows grid(kRows);
        std::vector<std::string> documents, texts;
        for (const char* label : {"A", "B", "C"}) {
            documents.push_back(dir.Write(std::string(label) + "/Results.xml", "old document"));
            texts.push_back(dir.PathOf(std::string(label) + "/Results.csv"));
            if (std::string(label) == "B") {
                // A folder at the target makes the text file of the middle pair fail, with one
                // pair before it and one after.
                dir.MakeDir("B/Results.csv");  // the text file of B cannot be written
            } else {
                dir.Write(std::string(label) + "/Results.csv", "old text");
            }
        }
        std::vector<std::string> messages;
        std::vector<std::string> fnExcels;
        {
            // Declared before the pending results, so it is destroyed after them. The block closes
            // before the files are checked.
            TSerialQueue queue;
            std::vector<std::unique_ptr<TPendingResults>> pending;
            for (const auto& fnSave : documents) {
                // All three pairs are handed to the queue before any is placed. This call stands
                // outside the try block: the failure of B is expected to surface from
                // PlaceResults.
                pending.push_back(WriteResults(fnSave, "Music", grid, kDatum, &queue));
            }
            for (auto& files : pending) {
                std::string fnExcel = "before";
                TLines log;
                try {
                    PlaceResults(*files, fnExcel, log);
                    messages.push_back("");
                } catch (const Error& e) {
                    messages.push_back(e.what());
                }
                // Recorded after success and failure alike, so the index matches that of the
                // messages.
                fnExcels.push_back(fnExcel);
            }
        }
        const std::string failure = "Cannot create file \"" + texts[1] + "\". Is a directory";
        // C has nothing wrong of its own, yet it reports the failure of B: after the first failure
        // the queue places nothing more. Its fnExcel stays "before", while that of B was already
        // set to the text file that failed.
        EXPECT_EQ(messages, (std::vector<std::string>{"", failure, failure}));
        EXPECT_EQ(fnExcels, (std::vector<std::string>{texts[0], texts[1], "before"}));
        EXPECT_EQ(ReadFile(documents[0]), ReadFile(DataPath("export_rows/expected.xml")));
        EXPECT_EQ(ReadFile(texts[0]), ReadFile(DataPath("export_rows/expected.csv")));
        for (const int i : {1, 2}) {
            EXPECT_EQ(ReadFile(documents[i]), "old document") << i;
            // In B, Results.csv is the folder made above; in both, no temporary remains.
            EXPECT_EQ(Names(dir.PathOf(i == 1 ? "B" : "C")),
                      (std::set<std::string>{"Results.xml", "Results.csv"}));
        }
        // Checked for C alone, as the text target of B is a folder and cannot be read.
        EXPECT_EQ(ReadFile(texts[2]), "old text");
    }
}

}  // namespace
}  // namespace gleanor
