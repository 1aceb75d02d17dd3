// The search box and "Save results": the single search, the batch and the save, wired to the
// window's controls.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include "core/Paths.h"
#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

// One `mijnlabel` entry.
struct Entry {
    // Entries are filled by position, and this order differs from that of the attributes in the
    // XML: rows come before times here. {"music", "1", "2", "100", "200", "la"} thus means rows 1
    // to 2 and times 100 to 200.
    std::string naam, startrij, eindrij, starttijd, eindtijd, tekst;
};

// The values are put in as they are, so they must not hold characters that XML reserves.
std::string LabelledXml(const std::vector<Entry>& entries) {
    std::string xml = "<?xml version=\"1.0\"?>\n<mijnlabels aantal=\"1\">\n";
    for (const Entry& e : entries) {
        xml += "  <mijnlabel starttijd=\"" + e.starttijd + "\" eindtijd=\"" + e.eindtijd +
               "\" startrij=\"" + e.startrij + "\" eindrij=\"" + e.eindrij + "\"><naam>" + e.naam +
               "</naam><tekst>" + e.tekst + "</tekst></mijnlabel>\n";
    }
    return xml + "</mijnlabels>\n";
}

std::string CatalogueXml(const std::vector<std::string>& names) {
    std::string xml = "<labels>";
    for (const std::string& n : names) xml += "<label><naam>" + n + "</naam></label>";
    return xml + "</labels>";
}

// CellText takes the column first and the row second, the reverse of a model's index.
std::vector<std::string> Row(const TformGleanor& w, std::size_t row) {
    std::vector<std::string> cells;
    for (std::size_t c = 0; c < 8; ++c) cells.push_back(w.Session().Results().CellText(c, row));
    return cells;
}

using Cells = std::vector<std::string>;

// Each test starts from a window that has its files and catalogue loaded but has searched nothing
// yet.
class SearchTest : public GuiTest {
protected:
    // A window with the labelled files of `files` (name -> content) found below work/r and the
    // catalogue `labels` loaded; the catalogue row `row` clicked when row >= 0.
    TformGleanor& Prepare(const std::vector<std::pair<std::string, std::string>>& files,
                          const std::vector<std::string>& labels, int row) {
        TformGleanor& w = Start();
        work.MakeDir("r");
        for (const auto& [name, content] : files) work.Write("r/" + name, content);
        dialogs.Confirm(Kind::Folder, Q(work.PathOf("r")));
        ui.miSelectLabelsFiles->trigger();
        WaitIdle();
        dialogs.Confirm(Kind::Open, Q(work.Write("cat.xml", CatalogueXml(labels))));
        ui.miOpenAvialable->trigger();
        // The handler is called directly rather than by a mouse click. A negative row skips this,
        // which the batch tests use to start without a chosen label.
        if (row >= 0) Probe::Run(w, [&] { w.sgZoekResultatenCellClick(2, row); });
        // Puts the settings in front, so that a test can tell whether a search moved the user to
        // the results.
        ui.tcData->setCurrentWidget(ui.tiSettings);
        return w;
    }

    std::string R(const std::string& name) const { return work.PathOf("r/" + name); }
};

// "music" is found twice, in two spellings and both in the first file, and "speech" once in the
// second. File counts and item counts therefore differ: 1 and 2 for music.
const std::vector<std::pair<std::string, std::string>> kFiles{
    {"a_labels.xml", LabelledXml({{"music", "1", "2", "100", "200", "la"},
                                  {"noise", "3", "4", "5", "6", "shh"},
                                  {"MUSIC", "-5", "6", "300", "400", "LA"}})},
    {"b_labels.xml", LabelledXml({{"speech", "7", "8", "9", "10", "hello"}})}};

TEST_F(SearchTest, SingleSearchFillsTheGridAndTheCounts) {
    TformGleanor& w = Prepare(kFiles, {"music", "speech", "wind"}, 0);

    ui.btZoekLabels->click();

    WaitIdle();

    ASSERT_EQ(ui.sgFilesMetLabel->model()->rowCount(), 2);
    EXPECT_EQ(Row(w, 0), (Cells{"1", R("a_labels.xml"), "music", "1", "2", "100", "200", "la"}));
    // The spelling in the file is shown, not that of the search word, and the negative start row
    // passes through as text.
    EXPECT_EQ(Row(w, 1), (Cells{"1", R("a_labels.xml"), "MUSIC", "-5", "6", "300", "400", "LA"}));
    EXPECT_EQ(ui.sgFilesMetLabel->model()->index(1, 2).data().toString(), "MUSIC");
    EXPECT_EQ(ui.laAantalGevondenFiles->text(), "1 files found");
    EXPECT_EQ(ui.laAantalGevondenItems->text(), "2 items found");
    EXPECT_TRUE(ui.miSave->isEnabled());
    EXPECT_EQ(ui.tcData->currentWidget(), ui.tiFilesMetLabel);
    // The log names each file searched, including b_labels.xml, which has no hit.
    EXPECT_EQ(S(ui.meRommel->toPlainText()), R("a_labels.xml") + "\n" + R("b_labels.xml"));

    // Row 2 is "wind", which is in no file. A search without hits empties the grid and turns
    // saving off again.
    Probe::Run(w, [&] { w.sgZoekResultatenCellClick(0, 2); });
    ui.btZoekLabels->click();
    WaitIdle();
    EXPECT_EQ(ui.sgFilesMetLabel->model()->rowCount(), 0);
    EXPECT_EQ(ui.laAantalGevondenFiles->text(), "0 files found");
    EXPECT_EQ(ui.laAantalGevondenItems->text(), "0 items found");
    EXPECT_FALSE(ui.miSave->isEnabled());
    // Two files for each of two searches: the second search adds to the log and does not clear it.
    EXPECT_EQ(w.Session().Log().Count(), 4u);
}

// The rows kept are counted as what they are, and cannot be saved as if the search had
// completed; the box names the file that stopped the search.
TEST_F(SearchTest, FailedSearchCountsTheRowsItKeptAndKeepsSaveOffAndTheTab) {
    TformGleanor& w = Prepare(kFiles, {"music"}, 0);
    ui.btZoekLabels->click();  // a complete search first, which allows saving
    WaitIdle();
    ASSERT_TRUE(ui.miSave->isEnabled());
    // The file is broken only after the first search succeeded, so saving is on and must be turned
    // off by the failure. It comes after a_labels.xml, whose two rows have been found by the time
    // reading stops.
    work.Write("r/b_labels.xml", "<mijnlabels><mijnlabel>");
    // The first search brought the results forward; going back to the settings makes it visible
    // that the failed one does not.
    ui.tcData->setCurrentWidget(ui.tiSettings);

    ui.btZoekLabels->click();
    WaitIdle();

    EXPECT_EQ(dialogs.TakeErrors(),
              QStringList{Q("Start-end tags mismatch\r\nLine: 1\r\n<mijnlabels><mijnlabel>.\n" +
                            R("b_labels.xml"))});
    EXPECT_EQ(ui.sgFilesMetLabel->model()->rowCount(), 2);
    EXPECT_EQ(ui.laAantalGevondenFiles->text(), "1 files found");
    EXPECT_EQ(ui.laAantalGevondenItems->text(), "2 items found");
    EXPECT_FALSE(ui.miSave->isEnabled());
    EXPECT_EQ(ui.tcData->currentWidget(), ui.tiSettings);
    // The name is logged although the file could not be read, so the log ends at the file that
    // stopped the search.
    EXPECT_TRUE(ui.meRommel->toPlainText().endsWith(Q(R("b_labels.xml"))));
    (void)w;
}

TEST_F(SearchTest, DoAllLabelsSwitchesTheSearchWordLabel) {
    TformGleanor& w = Prepare(kFiles, {"music", "speech"}, 1);
    ui.cbDoAll->setChecked(true);
    EXPECT_EQ(ui.laZoekOp->text(), "Search all labels");
    ui.cbDoAll->setChecked(false);
    EXPECT_EQ(ui.laZoekOp->text(), "speech");
    ui.cbDoAll->setChecked(true);
    // Clicking a row shows its word even while the box is still ticked.
    Probe::Run(w, [&] { w.sgZoekResultatenCellClick(0, 0); });
    EXPECT_EQ(ui.laZoekOp->text(), "music");
}

TEST_F(SearchTest, BatchWritesAPairOfFilesPerLabelIntoTheWriteDirectory) {
    // No row is clicked: the batch takes its labels from the catalogue and needs no search word.
    TformGleanor& w = Prepare(kFiles, {"music", "speech"}, -1);
    const std::string out = work.MakeDir("out");
    dialogs.Confirm(Kind::Folder, Q(out));
    ui.btOpenSchrijfDir->click();
    ui.cbDoAll->setChecked(true);

    ui.btZoekLabels->click();

    WaitIdle();

    // Two labels give two pairs; the 3 hits are two for music and one for speech.
    const std::string summary = "Saved 2 label pairs (3 hits) into " + out;
    EXPECT_EQ(w.Session().Log().Items(),
              (std::vector<std::string>{out + "/Results_music.csv", out + "/Results_music.xml",
                                        out + "/Results_speech.csv", out + "/Results_speech.xml",
                                        summary}));
    EXPECT_EQ(S(ui.meRommel->toPlainText()),
              out + "/Results_music.csv\n" + out + "/Results_music.xml\n" + out +
                  "/Results_speech.csv\n" + out + "/Results_speech.xml\n" + summary);
    // Where the progress row was, the summary stays for a while; the next work takes its place.
    EXPECT_TRUE(ui.laMelding->isVisibleTo(&w));
    EXPECT_EQ(S(ui.laMelding->text()), summary);
    for (const char* name :
         {"Results_music.xml", "Results_music.csv", "Results_speech.xml", "Results_speech.csv"}) {
        EXPECT_TRUE(FileExists(out + "/" + name)) << name;
    }
    // The batch goes through the labels one by one and leaves the session at the last one. The
    // word, both file names, the counts and the grid therefore all belong to speech.
    EXPECT_EQ(w.Session().Zoekwoord(), "speech");
    EXPECT_EQ(w.Session().FnSave(), out + "/Results_speech.xml");
    EXPECT_EQ(w.Session().FnExcel(), out + "/Results_speech.csv");
    // The label is named here, unlike after a single search, because the search box says "Search
    // all labels" and would not tell whose counts these are.
    EXPECT_EQ(ui.laAantalGevondenFiles->text(), "1 files found for \"speech\"");
    EXPECT_EQ(ui.laAantalGevondenItems->text(), "1 items found for \"speech\"");
    EXPECT_EQ(ui.sgFilesMetLabel->model()->rowCount(), 1);
    EXPECT_EQ(ui.laZoekOp->text(), "Search all labels");
    EXPECT_EQ(ui.tcData->currentWidget(), ui.tiSettings);
    EXPECT_FALSE(ui.miSave->isEnabled());

    ui.cbDoAll->setChecked(false);
    ui.btZoekLabels->click();
    // Checked before waiting, since the summary has to go when the work starts and not when it
    // ends.
    EXPECT_FALSE(ui.laMelding->isVisibleTo(&w));
    // Lets the search finish before the window is taken down.
    WaitIdle();
}

TEST_F(SearchTest, FailedBatchShowsTheStateItReached) {
    TformGleanor& w = Prepare(kFiles, {"music", "speech"}, -1);
    // This folder is never made, so the very first file of the batch cannot be written.
    const std::string missing = work.PathOf("missing");
    dialogs.Confirm(Kind::Folder, Q(missing));
    ui.btOpenSchrijfDir->click();
    ui.cbDoAll->setChecked(true);

    ui.btZoekLabels->click();

    WaitIdle();

    const QStringList errors = dialogs.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(S(errors[0]),
              "Cannot save \"" + missing + "/Results_music.xml\": No such file or directory.");
    // The log says the file was not saved, as "Save results" does, rather than list it as written.
    EXPECT_EQ(w.Session().Log().Items(),
              std::vector<std::string>{"Not saved: " + missing + "/Results_music.xml"});
    EXPECT_EQ(S(ui.meRommel->toPlainText()), "Not saved: " + missing + "/Results_music.xml");
    // The batch stops at the first label: the word, the counts and the grid are those of music,
    // and speech is never reached.
    EXPECT_EQ(w.Session().Zoekwoord(), "music");
    EXPECT_EQ(w.Session().FnSave(), missing + "/Results_music.xml");
    EXPECT_EQ(ui.laAantalGevondenFiles->text(), "1 files found for \"music\"");
    EXPECT_EQ(ui.laAantalGevondenItems->text(), "2 items found for \"music\"");
    EXPECT_EQ(ui.sgFilesMetLabel->model()->rowCount(), 2);
    EXPECT_FALSE(ui.laMelding->isVisibleTo(&w));  // no summary of a batch that failed
}

TEST_F(SearchTest, CancelledSaveWritesAndLogsNothing) {
    TformGleanor& w =
        Prepare({{"c_labels.xml", LabelledXml({{"music box", "1", "1", "1", "1", "t"}})}},
                {"music box"}, 0);
    ui.btZoekLabels->click();
    WaitIdle();
    const std::size_t lines = w.Session().Log().Count();
    // A leftover filter choice, to show that the dialog is prepared afresh: the recorded index is
    // 1.
    w.SaveDialoog.FilterIndex = 3;
    dialogs.Cancel(Kind::Save);

    ui.miSave->trigger();

    WaitIdle();

    // The folder, the catalogue and the save dialog, in that order, so the save is at index 2.
    ASSERT_EQ(dialogs.Calls().size(), 3u);
    const auto& call = dialogs.Calls()[2];
    // The space in "music box" becomes an underscore in the proposed name.
    EXPECT_EQ(call.fileName, "Results_music_box.xml");
    EXPECT_EQ(call.filterIndex, 1);
    EXPECT_EQ(call.startFolder, "");
    EXPECT_EQ(call.filter, "xml-file|*.xml|srt-file|*.srt|txt-file|*.txt|All files|*.*");
    // The session takes over the proposed name before the dialog is answered, so it remains after
    // a cancel.
    EXPECT_EQ(w.Session().FnSave(), "Results_music_box.xml");
    EXPECT_EQ(w.Session().Log().Count(), lines);
}

TEST_F(SearchTest, ConfirmedSaveWritesBothFilesAndLogsThem) {
    TformGleanor& w = Prepare(kFiles, {"music"}, 0);
    ui.btZoekLabels->click();
    WaitIdle();
    const std::string target = work.PathOf("chosen.xml");
    dialogs.Confirm(Kind::Save, Q(target));

    ui.miSave->trigger();

    WaitIdle();

    EXPECT_TRUE(FileExists(target));
    // Only the .xml path was chosen; the .csv lies beside it under the same base name.
    EXPECT_TRUE(FileExists(work.PathOf("chosen.csv")));
    const auto& log = w.Session().Log().Items();
    // Fatal, because the next line counts back two from the end.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], work.PathOf("chosen.csv"));
    EXPECT_EQ(log.back(), "Saved: " + target);
    EXPECT_TRUE(ui.meRommel->toPlainText().endsWith(Q("Saved: " + target)));
}

TEST_F(SearchTest, FailedSaveStillLogsThePathAndShowsTheError) {
    // The start time is not a whole number. The search keeps it as text and succeeds; only the
    // save converts it, and so fails.
    TformGleanor& w = Prepare(
        {{"a_labels.xml", LabelledXml({{"music", "1", "2", "00:00:01", "9", "t"}})}}, {"music"}, 0);
    ui.btZoekLabels->click();
    WaitIdle();
    const std::string target = work.PathOf("chosen.xml");
    dialogs.Confirm(Kind::Save, Q(target));

    ui.miSave->trigger();

    WaitIdle();

    EXPECT_EQ(dialogs.TakeErrors(),
              QStringList{Q("'00:00:01' is not a valid integer value for Int64 type.\n" +
                            R("a_labels.xml") + "\nStart row: 1")});
    // The conversion error leaves neither file behind, not even a partial one.
    EXPECT_FALSE(FileExists(target));
    EXPECT_FALSE(FileExists(work.PathOf("chosen.csv")));
    EXPECT_EQ(w.Session().Log().Items().back(), "Not saved: " + target);
    EXPECT_TRUE(ui.meRommel->toPlainText().endsWith(Q("Not saved: " + target)));
}

// With "skip it and report" chosen, a file that cannot be read is logged where it was met and
// reported in one box at the end; the search and the batch go on without it.
TEST_F(SearchTest, UnreadableFilesAreSkippedLoggedAndReportedOnce) {
    auto files = kFiles;
    // Added last but met second: "_" sorts before "a", so the order is a_labels, aa_labels,
    // b_labels. The broken file thus lies between two good ones, and the search has to go on past
    // it.
    files.emplace_back("aa_labels.xml", "<mijnlabels><mijnlabel>");
    TformGleanor& w = Prepare(files, {"music", "speech"}, 0);
    const std::string out = work.MakeDir("out");
    dialogs.Confirm(Kind::Folder, Q(out));
    ui.btOpenSchrijfDir->click();
    ui.cmbOnleesbaar->setCurrentIndex(1);
    // In the log the parser's message is put on one line, with "; " where the error box has line
    // breaks.
    const std::string skipped =
        R("aa_labels.xml") + ": Start-end tags mismatch; Line: 1; <mijnlabels><mijnlabel>";
    const QStringList box{
        Q("Files skipped: 1 labelled files could not be read and were skipped:\n" + skipped)};

    ui.btZoekLabels->click();
    WaitIdle();

    EXPECT_EQ(dialogs.TakeWarnings(), box);
    EXPECT_EQ(ui.sgFilesMetLabel->model()->rowCount(), 2);
    // A skipped file does not count as a failed search, so the rows found can be saved.
    EXPECT_TRUE(ui.miSave->isEnabled());
    EXPECT_EQ(w.Session().Log().Items(),
              (std::vector<std::string>{R("a_labels.xml"), R("aa_labels.xml"),
                                        "Skipped: " + skipped, R("b_labels.xml")}));

    ui.cbDoAll->setChecked(true);
    ui.btZoekLabels->click();
    WaitIdle();

    // One box, although the batch handled two labels.
    EXPECT_EQ(dialogs.TakeWarnings(), box);
    // The skipped file now comes first, so the lines of the earlier single search are gone: a
    // batch does not add to the old log.
    EXPECT_EQ(w.Session().Log().Items().front(), "Skipped: " + skipped);
    EXPECT_TRUE(FileExists(out + "/Results_speech.xml"));
}

}  // namespace
}  // namespace gleanor::test
