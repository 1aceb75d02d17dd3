// The session without a window: each action's outcome, the settings rules, and a stop asked for
// at chosen points of each kind of work.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/LabelledFiles.h"
#include "core/Paths.h"
#include "core/Session.h"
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
using Lines = std::vector<std::string>;

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1); }

    std::string SettingsFile() const { return config_.Path() + "/Gleanor/gleanorsetting.xml"; }

    // A started session with five labelled files below work/r (two hits of "music" in the
    // second, one in the fourth), scanned, and a catalogue of "music" and "speech" loaded.
    void Prepare() {
        session_.Start();
        for (int i = 0; i < 5; ++i) {
            std::vector<std::string> entries = {Entry("speech", "1", "1", "1", "1", "s")};
            if (i == 1 || i == 3) entries.push_back(Entry("Music", "2", "3", "4", "5", "m"));
            if (i == 1) entries.push_back(Entry("MUSIC", "6", "7", "8", "9", "M"));
            paths_.push_back(work_.Write("r/f" + std::to_string(i) + "_labels.xml",
                                         LabelledFile("f" + std::to_string(i), entries)));
        }
        session_.RunNow(session_.Scan(work_.PathOf("r")));
        const std::string catalogue = work_.Write("cat.xml",
                                                  "<labels><label><naam>music</naam></label>"
                                                  "<label><naam>speech</naam></label></labels>");
        session_.OpenCatalogue(catalogue);
        session_.ClickCatalogueRow(0);
    }

    // Runs a job, asking it to stop just before file (or folder) `at`.
    TOutcome RunStoppingAt(std::unique_ptr<TJob> job, std::size_t at) {
        TWork work;
        work.onStep = [&](std::size_t index, const TWork&) {
            if (index == at) work.Cancel();
        };
        return session_.RunNow(std::move(job), &work);
    }

    TempDir config_;
    TempDir work_;
    TSession session_;
    std::vector<std::string> paths_;
};

TEST_F(SessionTest, SettingsAreCreatedReadChosenAndSavedWithoutAWindow) {
    EXPECT_EQ(session_.Start(), nullptr);
    const std::string folder = config_.Path() + "/Gleanor/";
    EXPECT_EQ(session_.Shown().settingsFileReport, "Settingfile " + SettingsFile() + " succesful created");
    EXPECT_EQ(session_.LeesDir(), folder);
    EXPECT_EQ(session_.SchrijfDir(), "/");
    EXPECT_EQ(session_.Shown().readDirectory, folder);
    EXPECT_EQ(session_.Shown().title, "Gleanor");

    // A cancelled write choice empties the folder held but not the field; a confirmed read
    // choice shows the folder with a delimiter; neither reaches the file until it is saved.
    session_.ChooseWriteDirectory(std::nullopt);
    EXPECT_EQ(session_.SchrijfDir(), "");
    EXPECT_EQ(session_.Shown().chosenWriteDirectory, "/");
    session_.ChooseReadDirectory(work_.Path());
    EXPECT_EQ(session_.LeesDir(), work_.Path());
    EXPECT_EQ(session_.Shown().chosenReadDirectory, work_.Path() + "/");
    EXPECT_EQ(session_.Shown().readDirectory, folder);
    session_.ChooseCatalogueFile(std::string("/x/cat.xml"));

    const unsigned long long shown = session_.Shown().settingsShown;
    session_.SaveSettings("My title", "Mine");
    EXPECT_EQ(session_.Shown().settingsFileReport, "Settingfile gleanorsetting.xml correctly saved.");
    EXPECT_GT(session_.Shown().settingsShown, shown);
    EXPECT_EQ(session_.LeesDir(), work_.Path() + "/");
    EXPECT_EQ(session_.SchrijfDir(), "/");
    EXPECT_EQ(session_.Shown().readDirectory, work_.Path() + "/");
    const std::string saved = ReadFile(SettingsFile());
    EXPECT_NE(saved.find("<titel>My title</titel>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<fn_availablelabels>/x/cat.xml</fn_availablelabels>"), std::string::npos);

    TSession again;
    again.Start();
    EXPECT_EQ(again.Shown().settingsFileReport, "Settingfile " + SettingsFile() + " succesful read");
    EXPECT_EQ(again.Settings().progTitle, "My title");
    EXPECT_EQ(again.LeesDir(), work_.Path() + "/");
    EXPECT_EQ(ReadFile(SettingsFile()), saved);
}

TEST_F(SessionTest, AReadOnlySettingsFileIsNotReplaced) {
    session_.Start();
    const std::string before = ReadFile(SettingsFile());
    std::filesystem::permissions(SettingsFile(), std::filesystem::perms(0444));
    try {
        session_.SaveSettings("My title", "Mine");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot save \"" + SettingsFile() + "\": The file is read-only");
    }
    EXPECT_EQ(ReadFile(SettingsFile()), before);
    EXPECT_EQ(std::filesystem::status(SettingsFile()).permissions(), std::filesystem::perms(0444));
}

TEST_F(SessionTest, AStartThatMayNotWriteLeavesAMissingSettingsFileMissing) {
    const std::string other = work_.PathOf("elsewhere/mine.xml");
    TStartOptions options;
    options.settingsFile = other;
    options.createSettings = false;
    EXPECT_EQ(session_.Start(options), nullptr);
    EXPECT_EQ(session_.Settings().settingsPath, other);
    EXPECT_EQ(session_.LeesDir(), work_.PathOf("elsewhere/"));
    EXPECT_FALSE(FileExists(other));
    EXPECT_FALSE(DirectoryExists(config_.Path() + "/Gleanor"));
}

TEST_F(SessionTest, ScanListsTheFilesAndAStopLeavesTheListAndTheFolderAsTheyWere) {
    Prepare();
    const auto before = session_.Found();
    ASSERT_EQ(before->Items(), paths_);
    EXPECT_EQ(session_.Shown().statusLine, "5 label files found");
    EXPECT_EQ(session_.LeesDir(), work_.PathOf("r"));

    work_.Write("other/a/x_labels.xml", "x");
    work_.Write("other/b/y_labels.xml", "x");
    const TOutcome outcome = RunStoppingAt(session_.Scan(work_.PathOf("other")), 2);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(session_.Found(), before);
    EXPECT_EQ(session_.LeesDir(), work_.PathOf("r"));
    EXPECT_EQ(session_.Shown().chosenReadDirectory, work_.PathOf("r") + "/");
    EXPECT_EQ(session_.Shown().statusLine, "Scan cancelled");
    EXPECT_EQ(session_.Shown().scanReport, "Scan cancelled");

    EXPECT_EQ(session_.Scan(std::nullopt), nullptr);
    EXPECT_EQ(session_.LeesDir(), "");
    EXPECT_EQ(session_.Shown().statusLine, "No label files looked at");
    EXPECT_EQ(session_.Found(), before);
}

TEST_F(SessionTest, SearchShowsItsRowsCountsAndTab) {
    Prepare();
    const TOutcome outcome = session_.RunNow(session_.Search());
    EXPECT_EQ(outcome.tab, TTab::FilesMetLabel);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(GridRows(session_.Results()),
              (Rows{{"2", paths_[1], "Music", "2", "3", "4", "5", "m"},
                    {"2", paths_[1], "MUSIC", "6", "7", "8", "9", "M"},
                    {"4", paths_[3], "Music", "2", "3", "4", "5", "m"}}));
    EXPECT_EQ(session_.Shown().filesFound, "2 files found");
    EXPECT_EQ(session_.Shown().itemsFound, "3 items found");
    EXPECT_TRUE(session_.Shown().canSaveResults);
    EXPECT_EQ(session_.Log().Items(), paths_);
    EXPECT_EQ(session_.MijnLabels()->Datum(), "f4");
}

// A stop ends the search as a failure at that file would, without an error: the rows of the
// files before stay, counted as they are, and cannot be saved.
TEST_F(SessionTest, AStoppedSearchKeepsTheRowsOfTheFilesBeforeAndSaysSo) {
    Prepare();
    session_.RunNow(session_.Search());
    ASSERT_TRUE(session_.Shown().canSaveResults);
    struct Case {
        std::size_t at;
        std::size_t rows;
        const char* files;
        const char* items;
    };
    // The counts say that the search was stopped, and where.
    for (const Case c : {Case{0, 0, "0 files found (stopped after 0 of 5 files)",
                              "0 items found (stopped after 0 of 5 files)"},
                         Case{2, 2, "1 files found (stopped after 2 of 5 files)",
                              "2 items found (stopped after 2 of 5 files)"},
                         Case{4, 3, "2 files found (stopped after 4 of 5 files)",
                              "3 items found (stopped after 4 of 5 files)"}}) {
        SCOPED_TRACE(c.at);
        const std::size_t logBefore = session_.Log().Count();
        const TOutcome outcome = RunStoppingAt(session_.Search(), c.at);
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_FALSE(outcome.tab.has_value());
        EXPECT_EQ(session_.Results().RowCount(), c.rows);
        EXPECT_EQ(session_.Shown().filesFound, c.files);
        EXPECT_EQ(session_.Shown().itemsFound, c.items);
        EXPECT_FALSE(session_.Shown().canSaveResults);
        Lines added(session_.Log().Items().begin() + static_cast<long>(logBefore),
                    session_.Log().Items().end());
        Lines expected(paths_.begin(), paths_.begin() + static_cast<long>(c.at));
        expected.push_back("Search cancelled after " + std::to_string(c.at) + " of 5 files");
        EXPECT_EQ(added, expected);
    }
}

TEST_F(SessionTest, BatchLeavesTheLastLabelShownAndAStopKeepsOnlyWholePairs) {
    Prepare();
    const std::string out = work_.MakeDir("out");
    session_.ChooseWriteDirectory(out);
    session_.SetDoAll(true);
    EXPECT_EQ(session_.Shown().searchFor, "Search all labels");

    const TOutcome outcome = session_.RunNow(session_.Search());
    EXPECT_FALSE(outcome.tab.has_value());
    EXPECT_EQ(session_.Zoekwoord(), "speech");
    EXPECT_EQ(session_.FnSave(), out + "/Results_speech.xml");
    EXPECT_EQ(session_.Shown().itemsFound, "5 items found for \"speech\"");
    EXPECT_EQ(session_.Results().RowCount(), 5u);
    EXPECT_EQ(
        session_.Log().Items(),
        (Lines{out + "/Results_music.csv", out + "/Results_music.xml", out + "/Results_speech.csv",
               out + "/Results_speech.xml", "Saved 2 label pairs (8 hits) into " + out}));
    EXPECT_EQ(outcome.notice, "Saved 2 label pairs (8 hits) into " + out);

    const std::string again = work_.MakeDir("again");
    session_.ChooseWriteDirectory(again);
    TWork work;
    work.onLabel = [&](std::size_t label) {
        if (label == 2) work.Cancel();
    };
    EXPECT_TRUE(session_.RunNow(session_.Search(), &work).cancelled);
    EXPECT_TRUE(FileExists(again + "/Results_music.xml"));
    EXPECT_TRUE(FileExists(again + "/Results_music.csv"));
    EXPECT_FALSE(FileExists(again + "/Results_speech.xml"));
    EXPECT_EQ(session_.Log().Items(),
              (Lines{again + "/Results_music.csv", again + "/Results_music.xml",
                     "Batch cancelled before label speech"}));
    EXPECT_EQ(session_.Zoekwoord(), "music");
    EXPECT_EQ(session_.Results().RowCount(), 3u);
}

// Names in bytes that are not UTF-8 (an archive from an older system) are opened by their exact
// bytes in every search; the results files carry the name as the window shows it.
TEST_F(SessionTest, FilesNamedInOtherBytesAreFoundSearchedAndSavedAsShown) {
    session_.Start();
    const std::string entry = Entry("music", "1", "2", "3", "4", "m");
    const std::string latin1 = work_.Write("r/caf\xE9_labels.xml", LabelledFile("a", {entry}));
    const std::string inFolder = work_.Write("r/\xFF dir/x_labels.xml", LabelledFile("b", {entry}));
    session_.RunNow(session_.Scan(work_.PathOf("r")));
    ASSERT_EQ(session_.Found()->Items(), (Lines{latin1, inFolder}));
    session_.SetSearchWord("music");
    session_.RunNow(session_.Search());
    EXPECT_EQ(session_.Shown().itemsFound, "2 items found");

    const std::string shownLatin1 = work_.PathOf("r/caf\uFFFD_labels.xml");
    const std::string shownInFolder = work_.PathOf("r/\uFFFD dir/x_labels.xml");
    const std::string target = work_.PathOf("out.xml");
    session_.RunNow(session_.SaveResults(target));
    const std::string xml = ReadFile(target);
    EXPECT_NE(xml.find("<filenaam>" + shownLatin1 + "</filenaam>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<filenaam>" + shownInFolder + "</filenaam>"), std::string::npos) << xml;
    const std::string csv = ReadFile(work_.PathOf("out.csv"));
    EXPECT_NE(csv.find("\tm\t" + shownLatin1 + "\r\n"), std::string::npos) << csv;

    const std::string out = work_.MakeDir("out");
    session_.ChooseWriteDirectory(out);
    session_.OpenCatalogue(
        work_.Write("cat.xml", "<labels><label><naam>music</naam></label></labels>"));
    session_.SetDoAll(true);
    session_.RunNow(session_.Search());
    EXPECT_EQ(session_.Results().RowCount(), 2u);
    const std::string batchXml = ReadFile(out + "/Results_music.xml");
    EXPECT_NE(batchXml.find("<filenaam>" + shownLatin1 + "</filenaam>"), std::string::npos);
}

TEST_F(SessionTest, SaveLogsWhetherTheFilesWereSaved) {
    Prepare();
    session_.RunNow(session_.Search());
    EXPECT_EQ(session_.ProposeResultsName(), "Results_music.xml");
    EXPECT_EQ(session_.FnSave(), "Results_music.xml");

    const std::string target = work_.PathOf("chosen.xml");
    session_.RunNow(session_.SaveResults(target));
    EXPECT_EQ(session_.FnSave(), target);
    EXPECT_EQ(session_.FnExcel(), work_.PathOf("chosen.csv"));
    EXPECT_EQ(Lines(session_.Log().Items().end() - 2, session_.Log().Items().end()),
              (Lines{work_.PathOf("chosen.csv"), "Saved: " + target}));

    const std::string missing = work_.PathOf("missing/chosen.xml");
    EXPECT_THROW(session_.RunNow(session_.SaveResults(missing)), XmlSaveError);
    EXPECT_EQ(session_.FnSave(), missing);
    EXPECT_EQ(session_.FnExcel(), work_.PathOf("chosen.csv"));
    EXPECT_EQ(session_.Log().Items().back(), "Not saved: " + missing);
}

TEST_F(SessionTest, CatalogueClicksAndTheDoAllBoxSetTheSearchWord) {
    Prepare();
    EXPECT_EQ(session_.ShowCatalogue().tab, TTab::AvailableLabels);
    session_.ClickCatalogueRow(1);
    EXPECT_EQ(session_.Zoekwoord(), "speech");
    EXPECT_EQ(session_.Shown().searchFor, "speech");
    session_.SetDoAll(true);
    EXPECT_EQ(session_.Shown().searchFor, "Search all labels");
    session_.SetDoAll(false);
    EXPECT_EQ(session_.Shown().searchFor, "speech");
    session_.ClickCatalogueRow(7);  // outside the grid
    EXPECT_EQ(session_.Zoekwoord(), "");
}

// Sorts and filters come as jobs: one that a newer request of its kind replaced leaves nothing,
// whenever it ends. "Save shown rows" saves the rows shown when it was asked for.
TEST_F(SessionTest, ALateSortOrFilterIsDroppedAndSaveShownTakesTheRowsShownWhenAsked) {
    Prepare();
    session_.SelectCatalogueRows({0, 1});
    EXPECT_EQ(session_.Shown().searchFor, "music, speech");
    session_.RunNow(session_.Search());
    const THitsView& hits = session_.Hits();
    ASSERT_EQ(hits.RowCount(), 8u);  // a speech in every file, Music and MUSIC in f1, Music in f3

    std::unique_ptr<TJob> speech = session_.FilterHits("speech", TFilterKind::kText);
    std::unique_ptr<TJob> music = session_.FilterHits("MUSIC", TFilterKind::kText);
    session_.RunNow(std::move(music));
    session_.RunNow(std::move(speech));  // ends last, asked first: dropped
    EXPECT_EQ(hits.Filter()->Text(), "MUSIC");
    EXPECT_EQ(hits.ShownCount(), 3u);

    std::unique_ptr<TJob> ascending = session_.SortHits(3);
    std::unique_ptr<TJob> descending = session_.SortHits(3);
    session_.RunNow(std::move(descending));
    session_.RunNow(std::move(ascending));
    // Start rows 6, 2, 2: the two rows that tie keep their search order.
    EXPECT_EQ((std::vector<std::uint32_t>{hits.ShownRow(0), hits.ShownRow(1), hits.ShownRow(2)}),
              (std::vector<std::uint32_t>{3, 2, 6}));

    const std::string path = work_.PathOf("shown.xml");
    std::unique_ptr<TJob> save = session_.SaveShownRows(path);
    session_.RunNow(session_.FilterHits("", TFilterKind::kText));
    EXPECT_EQ(hits.ShownCount(), 8u);
    session_.RunNow(std::move(save));
    const std::string text = ReadFile(work_.PathOf("shown.csv"));
    EXPECT_NE(text.find("Text\tFilename\r\n6\t7\tM\t" + paths_[1] + "\r\n2\t3\tm\t" + paths_[1] +
                        "\r\n2\t3\tm\t" + paths_[3] + "\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(session_.Log()[session_.Log().Count() - 1], "Saved 3 shown rows: " + path);

    // A bad expression gives no job and keeps what is shown; a new search shows all in order.
    EXPECT_EQ(session_.FilterHits("(", TFilterKind::kRegex), nullptr);
    EXPECT_NE(session_.Shown().filterMessage, "");
    EXPECT_EQ(hits.ShownCount(), 8u);
    session_.RunNow(session_.Search());
    EXPECT_TRUE(hits.InSearchOrder());
    EXPECT_EQ(session_.Shown().filterMessage, "");
}

}  // namespace
}  // namespace gleanor
