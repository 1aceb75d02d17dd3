// The search box and "Save results": the single search, the batch and the save, wired to the
// window's controls.

#include <QAction>
#include <QCheckBox>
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
    std::string naam, startrij, eindrij, starttijd, eindtijd, tekst;
};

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

std::vector<std::string> Row(const TformGleanor& w, std::size_t row) {
    std::vector<std::string> cells;
    for (std::size_t c = 0; c < 8; ++c) cells.push_back(Probe::Results(w).Cell(c, row));
    return cells;
}

using Cells = std::vector<std::string>;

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
        w.miSelectLabelsFiles->trigger();
        dialogs.Confirm(Kind::Open, Q(work.Write("cat.xml", CatalogueXml(labels))));
        w.miOpenAvialable->trigger();
        if (row >= 0) Probe::Run(w, [&] { w.sgZoekResultatenCellClick(2, row); });
        w.tcData->setCurrentWidget(w.tiSettings);
        return w;
    }

    std::string R(const std::string& name) const { return work.PathOf("r/" + name); }
};

const std::vector<std::pair<std::string, std::string>> kFiles{
    {"a_labels.xml", LabelledXml({{"music", "1", "2", "100", "200", "la"},
                                  {"noise", "3", "4", "5", "6", "shh"},
                                  {"MUSIC", "-5", "6", "300", "400", "LA"}})},
    {"b_labels.xml", LabelledXml({{"speech", "7", "8", "9", "10", "hello"}})}};

TEST_F(SearchTest, SingleSearchFillsTheGridAndTheCounts) {
    TformGleanor& w = Prepare(kFiles, {"music", "speech", "wind"}, 0);

    w.btZoekLabels->click();

    ASSERT_EQ(w.sgFilesMetLabel->model()->rowCount(), 2);
    EXPECT_EQ(Row(w, 0), (Cells{"1", R("a_labels.xml"), "music", "1", "2", "100", "200", "la"}));
    EXPECT_EQ(Row(w, 1), (Cells{"1", R("a_labels.xml"), "MUSIC", "-5", "6", "300", "400", "LA"}));
    EXPECT_EQ(w.sgFilesMetLabel->model()->index(1, 2).data().toString(), "MUSIC");
    EXPECT_EQ(w.laAantalGevondenFiles->text(), "1 files found");
    EXPECT_EQ(w.laAantalGevondenItems->text(), "2 items found");
    EXPECT_TRUE(w.miSave->isEnabled());
    EXPECT_EQ(w.tcData->currentWidget(), w.tiFilesMetLabel);
    EXPECT_EQ(S(w.meRommel->toPlainText()), R("a_labels.xml") + "\n" + R("b_labels.xml"));

    Probe::Run(w, [&] { w.sgZoekResultatenCellClick(0, 2); });
    w.btZoekLabels->click();
    EXPECT_EQ(w.sgFilesMetLabel->model()->rowCount(), 0);
    EXPECT_EQ(w.laAantalGevondenFiles->text(), "0 files found");
    EXPECT_EQ(w.laAantalGevondenItems->text(), "0 items found");
    EXPECT_FALSE(w.miSave->isEnabled());
    EXPECT_EQ(Probe::Log(w).Count(), 4u);
}

TEST_F(SearchTest, FailedSearchShowsTheRowsSoFarAndKeepsCountsSaveAndTab) {
    TformGleanor& w =
        Prepare({kFiles[0], {"b_labels.xml", "<mijnlabels><mijnlabel>"}}, {"music"}, 0);

    w.btZoekLabels->click();

    const QStringList errors = dialogs.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].endsWith(QLatin1Char('.'))) << S(errors[0]);
    EXPECT_EQ(w.sgFilesMetLabel->model()->rowCount(), 2);
    EXPECT_EQ(w.laAantalGevondenFiles->text(), "Nothing found");
    EXPECT_EQ(w.laAantalGevondenItems->text(), "Nothing found");
    EXPECT_FALSE(w.miSave->isEnabled());
    EXPECT_EQ(w.tcData->currentWidget(), w.tiSettings);
    EXPECT_TRUE(w.meRommel->toPlainText().endsWith(Q(R("b_labels.xml"))));
}

TEST_F(SearchTest, DoAllLabelsSwitchesTheSearchWordLabel) {
    TformGleanor& w = Prepare(kFiles, {"music", "speech"}, 1);
    w.cbDoAll->setChecked(true);
    EXPECT_EQ(w.laZoekOp->text(), "Search all labels");
    w.cbDoAll->setChecked(false);
    EXPECT_EQ(w.laZoekOp->text(), "speech");
    w.cbDoAll->setChecked(true);
    Probe::Run(w, [&] { w.sgZoekResultatenCellClick(0, 0); });
    EXPECT_EQ(w.laZoekOp->text(), "music");
}

TEST_F(SearchTest, BatchWritesAPairOfFilesPerLabelIntoTheWriteDirectory) {
    TformGleanor& w = Prepare(kFiles, {"music", "speech"}, -1);
    const std::string out = work.MakeDir("out");
    dialogs.Confirm(Kind::Folder, Q(out));
    w.btOpenSchrijfDir->click();
    w.cbDoAll->setChecked(true);

    w.btZoekLabels->click();

    EXPECT_EQ(Probe::Log(w).Items(),
              (std::vector<std::string>{out + "/Results_music.csv", out + "/Results_music.xml",
                                        out + "/Results_speech.csv", out + "/Results_speech.xml"}));
    EXPECT_EQ(S(w.meRommel->toPlainText()),
              out + "/Results_music.csv\n" + out + "/Results_music.xml\n" + out +
                  "/Results_speech.csv\n" + out + "/Results_speech.xml");
    for (const char* name :
         {"Results_music.xml", "Results_music.csv", "Results_speech.xml", "Results_speech.csv"}) {
        EXPECT_TRUE(FileExists(out + "/" + name)) << name;
    }
    EXPECT_EQ(Probe::Zoekwoord(w), "speech");
    EXPECT_EQ(Probe::FnSave(w), out + "/Results_speech.xml");
    EXPECT_EQ(Probe::FnExcel(w), out + "/Results_speech.csv");
    EXPECT_EQ(w.laAantalGevondenFiles->text(), "1 files found");
    EXPECT_EQ(w.laAantalGevondenItems->text(), "1 items found");
    EXPECT_EQ(w.sgFilesMetLabel->model()->rowCount(), 1);
    EXPECT_EQ(w.laZoekOp->text(), "Search all labels");
    EXPECT_EQ(w.tcData->currentWidget(), w.tiSettings);
    EXPECT_FALSE(w.miSave->isEnabled());
}

TEST_F(SearchTest, FailedBatchShowsTheStateItReached) {
    TformGleanor& w = Prepare(kFiles, {"music", "speech"}, -1);
    const std::string missing = work.PathOf("missing");
    dialogs.Confirm(Kind::Folder, Q(missing));
    w.btOpenSchrijfDir->click();
    w.cbDoAll->setChecked(true);

    w.btZoekLabels->click();

    const QStringList errors = dialogs.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(S(errors[0]),
              "Cannot save \"" + missing + "/Results_music.xml\": No such file or directory.");
    EXPECT_EQ(Probe::Log(w).Items(), std::vector<std::string>{missing + "/Results_music.xml"});
    EXPECT_EQ(S(w.meRommel->toPlainText()), missing + "/Results_music.xml");
    EXPECT_EQ(Probe::Zoekwoord(w), "music");
    EXPECT_EQ(Probe::FnSave(w), missing + "/Results_music.xml");
    EXPECT_EQ(w.laAantalGevondenFiles->text(), "1 files found");
    EXPECT_EQ(w.laAantalGevondenItems->text(), "2 items found");
    EXPECT_EQ(w.sgFilesMetLabel->model()->rowCount(), 2);
}

TEST_F(SearchTest, CancelledSaveWritesAndLogsNothing) {
    TformGleanor& w =
        Prepare({{"c_labels.xml", LabelledXml({{"music box", "1", "1", "1", "1", "t"}})}},
                {"music box"}, 0);
    w.btZoekLabels->click();
    const std::size_t lines = Probe::Log(w).Count();
    w.SaveDialoog.FilterIndex = 3;
    dialogs.Cancel(Kind::Save);

    w.miSave->trigger();

    ASSERT_EQ(dialogs.Calls().size(), 3u);
    const auto& call = dialogs.Calls()[2];
    EXPECT_EQ(call.fileName, "Results_music_box.xml");
    EXPECT_EQ(call.filterIndex, 1);
    EXPECT_EQ(call.startFolder, "");
    EXPECT_EQ(call.filter, "xml-file|*.xml|srt-file|*.srt|txt-file|*.txt|All files|*.*");
    EXPECT_EQ(Probe::FnSave(w), "Results_music_box.xml");
    EXPECT_EQ(Probe::Log(w).Count(), lines);
}

TEST_F(SearchTest, ConfirmedSaveWritesBothFilesAndLogsThem) {
    TformGleanor& w = Prepare(kFiles, {"music"}, 0);
    w.btZoekLabels->click();
    const std::string target = work.PathOf("chosen.xml");
    dialogs.Confirm(Kind::Save, Q(target));

    w.miSave->trigger();

    EXPECT_TRUE(FileExists(target));
    EXPECT_TRUE(FileExists(work.PathOf("chosen.csv")));
    const auto& log = Probe::Log(w).Items();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], work.PathOf("chosen.csv"));
    EXPECT_EQ(log.back(), "Saved: " + target);
    EXPECT_TRUE(w.meRommel->toPlainText().endsWith(Q("Saved: " + target)));
}

TEST_F(SearchTest, FailedSaveStillLogsThePathAndShowsTheError) {
    TformGleanor& w = Prepare(
        {{"a_labels.xml", LabelledXml({{"music", "1", "2", "00:00:01", "9", "t"}})}}, {"music"}, 0);
    w.btZoekLabels->click();
    const std::string target = work.PathOf("chosen.xml");
    dialogs.Confirm(Kind::Save, Q(target));

    w.miSave->trigger();

    EXPECT_EQ(dialogs.TakeErrors(),
              QStringList{"'00:00:01' is not a valid integer value for Int64 type."});
    EXPECT_FALSE(FileExists(target));
    EXPECT_FALSE(FileExists(work.PathOf("chosen.csv")));
    EXPECT_EQ(Probe::Log(w).Items().back(), "Saved: " + target);
    EXPECT_TRUE(w.meRommel->toPlainText().endsWith(Q("Saved: " + target)));
}

}  // namespace
}  // namespace gleanor::test
