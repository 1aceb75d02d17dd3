// "Check labels" and the Checks tab: the menu item, the tab filled on a small planted project,
// its filters and sort, a check cancelled part-way, the report saved through the dialog, a file
// opened and copied.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "app/OverviewModel.h"
#include "app/OverviewTab.h"
#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

std::string E(const std::string& naam, int start, int end) {
    return "<mijnlabel startrij=\"1\" eindrij=\"1\" starttijd=\"" + std::to_string(start) +
           "\" eindtijd=\"" + std::to_string(end) + "\"><naam>" + naam +
           "</naam><tekst>t</tekst></mijnlabel>\n";
}

class ChecksTest : public GuiTest {
protected:
    // A window with the planted project below work/r scanned and its catalogue open: a: an
    // unknown label near "speech" (error); b: an overlap (warning); c: not well-formed (error);
    // d: sound. "silence" is never used (note).
    TformGleanor& Prepare() {
        TformGleanor& w = Start();
        check = w.findChild<QAction*>(QStringLiteral("miCheckLabels"));
        tab = w.findChild<QWidget*>(QStringLiteral("tiChecks"));
        summary = w.findChild<QLabel*>(QStringLiteral("laCheckSummary"));
        severity = w.findChild<QComboBox*>(QStringLiteral("cmbCheckSeverity"));
        kind = w.findChild<QComboBox*>(QStringLiteral("cmbCheckKind"));
        filter = w.findChild<QLineEdit*>(QStringLiteral("edCheckFilter"));
        save = w.findChild<QPushButton*>(QStringLiteral("btSaveCheckReport"));
        table = w.findChild<QTableView*>(QStringLiteral("sgChecks"));
        EXPECT_FALSE(check->isEnabled());  // no labelled files found yet
        work.Write("r/a_labels.xml", "<mijnlabels>\n" + E("Speach", 0, 10) + "</mijnlabels>");
        work.Write("r/b_labels.xml",
                   "<mijnlabels>\n" + E("music", 0, 10) + E("music", 5, 20) + "</mijnlabels>");
        work.Write("r/c_labels.xml", "<mijnlabels>\n<mijnlabel>");
        work.Write("r/d_labels.xml", "<mijnlabels>\n" + E("speech", 0, 10) + "</mijnlabels>");
        dialogs.Confirm(Kind::Folder, Q(work.PathOf("r")));
        ui.miSelectLabelsFiles->trigger();
        WaitIdle();
        dialogs.Confirm(Kind::Open, Q(work.Write("cat.xml",
                                                 "<labels><label><naam>music</naam></label>"
                                                 "<label><naam>speech</naam></label>"
                                                 "<label><naam>silence</naam></label></labels>")));
        ui.miOpenAvialable->trigger();
        return w;
    }

    std::vector<QString> Column(int column) const {
        std::vector<QString> cells;
        for (int r = 0; r < table->model()->rowCount(); ++r) {
            cells.push_back(table->model()->index(r, column).data().toString());
        }
        return cells;
    }

    QAction* check = nullptr;
    QWidget* tab = nullptr;
    QLabel* summary = nullptr;
    QComboBox* severity = nullptr;
    QComboBox* kind = nullptr;
    QLineEdit* filter = nullptr;
    QPushButton* save = nullptr;
    QTableView* table = nullptr;
};

TEST_F(ChecksTest, TheTabComesAfterFilesWithTheLabelAndTheItemWaitsForFiles) {
    TformGleanor& w = Prepare();
    EXPECT_EQ(ui.tcData->indexOf(tab), ui.tcData->indexOf(ui.tiFilesMetLabel) + 1);
    EXPECT_EQ(ui.tcData->tabText(ui.tcData->indexOf(tab)), "Checks");
    EXPECT_TRUE(ui.mbCorrector->actions().contains(check));
    EXPECT_EQ(check->text(), "Check labels");
    EXPECT_EQ(check->shortcut(), QKeySequence(Qt::Key_F7));
    EXPECT_TRUE(check->isEnabled());
    EXPECT_FALSE(save->isEnabled());  // nothing to save before a check
    (void)w;
}

TEST_F(ChecksTest, ACheckFillsTheTabWhichFiltersAndSorts) {
    TformGleanor& w = Prepare();
    QAbstractItemModelTester tester(table->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<std::size_t> steps;  // the files read, by index, on the worker thread
    w.Session().stepHook = [&](std::size_t index, const TWork&) { steps.push_back(index); };
    check->trigger();
    WaitIdle();
    EXPECT_EQ(ui.tcData->currentWidget(), tab);
    EXPECT_EQ(summary->text(), "4 findings in 3 files: 2 errors, 1 warning, 1 note");
    // The same single read of each file filled the Overview tab too.
    EXPECT_EQ(steps, (std::vector<std::size_t>{0, 1, 2, 3}));
    const std::shared_ptr<const TOverview> overview = w.Session().Overview();
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->files, 3u);
    EXPECT_EQ(overview->unreadable, 1u);
    EXPECT_EQ(overview->entries, 4u);
    const auto* overviewTab = w.findChild<TOverviewTab*>(QStringLiteral("tiOverview"));
    ASSERT_NE(overviewTab, nullptr);
    EXPECT_EQ(overviewTab->Overview(), overview);
    EXPECT_EQ(S(overviewTab->Model()->index(0, 0).data().toString()), "music");
    EXPECT_EQ(S(overviewTab->Model()->index(0, 2).data().toString()), "2");
    EXPECT_EQ(Column(1), (std::vector<QString>{"unknown label", "overlap", "unreadable file",
                                               "unused label"}));
    EXPECT_EQ(Column(3)[0], Q(work.PathOf("r/a_labels.xml")));
    EXPECT_EQ(Column(7)[0], QString::fromUtf8("did you mean \u201Cspeech\u201D?"));
    EXPECT_TRUE(save->isEnabled());

    severity->setCurrentIndex(2);  // warnings
    EXPECT_EQ(Column(1), (std::vector<QString>{"overlap"}));
    severity->setCurrentIndex(0);
    kind->setCurrentIndex(1 + static_cast<int>(TCheckKind::kUnusedLabel));
    EXPECT_EQ(Column(2), (std::vector<QString>{"silence"}));
    kind->setCurrentIndex(0);
    filter->setText(QStringLiteral("SPEACH"));
    EXPECT_EQ(Column(2), (std::vector<QString>{"Speach"}));
    filter->clear();

    // Label ascending by the label comparison, the findings without a label first; then
    // descending.
    table->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(Column(2), (std::vector<QString>{"", "music", "silence", "Speach"}));
    table->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(Column(2), (std::vector<QString>{"Speach", "silence", "music", ""}));
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    (void)w;
}

TEST_F(ChecksTest, CancelShowsWhatWasFoundSoFar) {
    TformGleanor& w = Prepare();
    // A whole pass first: the overview it made must outlast the stopped one.
    check->trigger();
    WaitIdle();
    const std::shared_ptr<const TOverview> whole = w.Session().Overview();
    ASSERT_NE(whole, nullptr);
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    w.Session().stepHook = [&](std::size_t index, const TWork& work) {
        if (index != 2) return;
        held = true;
        while (!release && !work.Cancelled()) QThread::msleep(2);
    };
    check->trigger();
    QElapsedTimer waited;
    waited.start();
    while (!held && waited.elapsed() < 20000) QCoreApplication::processEvents();
    ASSERT_TRUE(held);
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(ui.laProgress->text().startsWith(QStringLiteral("Checking file ")));
    ui.btCancel->click();
    release = true;
    WaitIdle();
    EXPECT_EQ(summary->text(),
              "Check cancelled after 2 of 4 files; 2 findings in 2 files: 1 error, 1 warning, "
              "0 notes");
    EXPECT_EQ(table->model()->rowCount(), 2);
    EXPECT_TRUE(check->isEnabled());
    // Half an overview would pass for the whole: the last whole one stays.
    EXPECT_EQ(w.Session().Overview(), whole);
    EXPECT_EQ(w.findChild<TOverviewTab*>(QStringLiteral("tiOverview"))->Overview(), whole);
}

TEST_F(ChecksTest, TheReportIsSavedWhereTheDialogSays) {
    Prepare();
    check->trigger();
    WaitIdle();
    const std::string path = work.PathOf("report.tsv");
    dialogs.Cancel(Kind::Save);
    save->click();
    EXPECT_FALSE(std::filesystem::exists(path));
    dialogs.Confirm(Kind::Save, Q(path));
    save->click();
    const std::string report = ReadFile(path);
    EXPECT_EQ(report.rfind("\xEF\xBB\xBFSeverity\tKind\tLabel\tFile\tEntry\tLine\tDetail\t"
                           "Suggestion\r\nerror\tunknown label\tSpeach\t",
                           0),
              0u)
        << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 5);
    EXPECT_EQ(dialogs.Calls().back().fileName, "check_report.tsv");
}

TEST_F(ChecksTest, ADoubleClickOpensTheFileAndTheRowsCanBeCopied) {
    TformGleanor& w = Prepare();
    check->trigger();
    WaitIdle();
    const QModelIndex second = table->model()->index(1, 0);
    emit table->doubleClicked(second);
    EXPECT_EQ(dialogs.opened, QStringList{Q(work.PathOf("r/b_labels.xml"))});

    // No application to open it: the user is told, naming the file.
    dialogs.desktopOpens = false;
    emit table->doubleClicked(second);
    const QStringList errors = dialogs.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("No application could be started to open the file."));

    table->setCurrentIndex(second);
    Probe::Run(w, [&] { w.CopyCheckPath(); });
    EXPECT_EQ(QApplication::clipboard()->text(), Q(work.PathOf("r/b_labels.xml")));
    table->selectionModel()->select(table->model()->index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Probe::Run(w, [&] { w.CopyCheckRows(); });
    const QStringList lines = QApplication::clipboard()->text().split('\n');
    ASSERT_EQ(lines.size(), 3);  // two rows, each ended by a line break
    EXPECT_TRUE(lines[0].startsWith("error\tunknown label\tSpeach\t"));
    EXPECT_TRUE(lines[1].startsWith("warning\toverlap\tmusic\t"));
}

// Not a test: the README's picture of the tab, made on a generated project with planted faults
// when GLEANOR_SCREENSHOT_CORPUS names its folder (with catalogue.xml beside it) and
// GLEANOR_SCREENSHOT names the picture.
TEST_F(ChecksTest, DISABLED_Screenshot) {
    const char* corpus = std::getenv("GLEANOR_SCREENSHOT_CORPUS");
    const char* picture = std::getenv("GLEANOR_SCREENSHOT");
    ASSERT_TRUE(corpus && picture);
    TformGleanor& w = Start();
    dialogs.Confirm(Kind::Folder, Q(corpus));
    ui.miSelectLabelsFiles->trigger();
    WaitIdle();
    dialogs.Confirm(Kind::Open,
                    Q((std::filesystem::path(corpus).parent_path() / "catalogue.xml").string()));
    ui.miOpenAvialable->trigger();
    w.findChild<QAction*>(QStringLiteral("miCheckLabels"))->trigger();
    WaitIdle();
    w.resize(1470, 764);
    w.show();
    QTest::qWait(200);
    ASSERT_TRUE(w.grab().save(QString::fromUtf8(picture)));
}

}  // namespace
}  // namespace gleanor::test
