// The "Overview" tab: filled by one read of the files, its table model under the model tester,
// a click on a bar or a row choosing the search word, and "Save overview" through the dialogs.

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <cstdlib>

#include "app/OverviewChartView.h"
#include "app/OverviewModel.h"
#include "app/OverviewTab.h"
#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

// Builds one labelled file's text. Each entry is read as {name, start, end} by position, so all
// three strings must be there, if only as "". The values go in without escaping, and the count
// attribute stays 1 whatever the number of entries.
std::string Labelled(const std::vector<std::vector<std::string>>& entries) {
    std::string xml = "<?xml version=\"1.0\"?>\n<mijnlabels aantal=\"1\">\n";
    for (const auto& e : entries) {
        xml += "<mijnlabel starttijd=\"" + e[1] + "\" eindtijd=\"" + e[2] +
               "\" startrij=\"1\" eindrij=\"2\"><naam>" + e[0] +
               "</naam><tekst>t</tekst></mijnlabel>\n";
    }
    return xml + "</mijnlabels>\n";
}

// Prepare must run before Row or either pointer is used, because both pointers are null until it
// has looked the objects up in the new window.
class OverviewTabTest : public GuiTest {
protected:
    // A window with three labelled files found and a catalogue of Music and Noise loaded, then
    // the overview read.
    TformGleanor& Prepare() {
        TformGleanor& w = Start();
        // The data covers the edge cases: three spellings of one label over two files, an end time
        // that is not a number ("x") and an entry with empty times.
        work.Write("r/a_labels.xml", Labelled({{"Music", "0", "30"}, {"Laugh", "5", "x"}}));
        work.Write("r/b_labels.xml", Labelled({{"music", "10", "20"}, {"MUSIC", "", ""}}));
        // A file without entries still counts as a file, so shares are taken over three files and
        // not two.
        work.Write("r/c_labels.xml", Labelled({}));
        // Answers are queued before the action is triggered, because the scripted dialogs take the
        // next one the moment a dialog opens.
        dialogs.Confirm(Kind::Folder, Q(work.PathOf("r")));
        ui.miSelectLabelsFiles->trigger();
        WaitIdle();
        dialogs.Confirm(Kind::Open, Q(work.Write("cat.xml",
                                                 "<labels><label status=\"ok\"><naam>Music</naam>"
                                                 "</label><label status=\"new\"><naam>Noise</naam>"
                                                 "</label></labels>")));
        ui.miOpenAvialable->trigger();
        tab = w.findChild<TOverviewTab*>(QStringLiteral("tiOverview"));
        miCheckLabels = w.findChild<QAction*>(QStringLiteral("miCheckLabels"));
        // These are EXPECT and not ASSERT because a fatal assertion needs a function returning
        // void. The tests assert the tab again themselves before they use it.
        EXPECT_NE(tab, nullptr);
        EXPECT_NE(miCheckLabels, nullptr);
        miCheckLabels->trigger();
        WaitIdle();
        return w;
    }

    // Gives a row as the user reads it: the display text of each column, in the model's current
    // sorting and filtering.
    std::vector<std::string> Row(int row) const {
        std::vector<std::string> cells;
        for (int c = 0; c < tab->Model()->columnCount(); ++c) {
            cells.push_back(S(tab->Model()->index(row, c).data().toString()));
        }
        return cells;
    }

    TOverviewTab* tab = nullptr;
    QAction* miCheckLabels = nullptr;
};

TEST_F(OverviewTabTest, OnePassFillsTheTabAndClicksChooseTheSearchWord) {
    TformGleanor& w = Prepare();
    ASSERT_NE(tab, nullptr);
    // "Check labels" fills both tabs and brings the check's forward.
    EXPECT_EQ(ui.tcData->currentWidget(), w.findChild<QWidget*>(QStringLiteral("tiChecks")));
    // Fatal, since the next line dereferences the pointer.
    ASSERT_NE(w.Session().Check(), nullptr);
    EXPECT_EQ(w.Session().Check()->run.checked, 3u);
    EXPECT_EQ(ui.tcData->tabText(ui.tcData->indexOf(tab)), "Overview");
    EXPECT_EQ(S(tab->laOverview->text()),
              "3 files, 4 entries, 2 labels, 1 files without any entry; 2 of 4 entries have "
              "usable times");
    ASSERT_EQ(tab->Model()->rowCount(), 3);
    // Laugh has one hit in one of three files, hence 33.3%. Its only entry ends at "x", so no
    // entry is timed and both duration cells stay empty rather than show 0.
    EXPECT_EQ(Row(0), (std::vector<std::string>{"Laugh", "not in catalogue", "1", "1", "33.3%", "0",
                                                "", ""}));
    // Music gathers all three spellings: 3 hits in 2 of 3 files is 66.7%. The usable times are 0
    // to 30 and 10 to 20, so the total is 40 and the mean 40 / 2 = 20.0. The entry with empty
    // times counts as a hit but not in the mean.
    EXPECT_EQ(Row(1),
              (std::vector<std::string>{"Music", "ok", "3", "2", "66.7%", "2", "40", "20.0"}));
    // A catalogue label that no file uses still gets a row, with zeros and empty durations.
    EXPECT_EQ(Row(2), (std::vector<std::string>{"Noise", "new", "0", "0", "0.0%", "0", "", ""}));
    EXPECT_EQ(S(tab->Model()->headerData(6, Qt::Horizontal).toString()),
              "Total duration (2 of 4 entries timed)");
    // Three rows but two bars: Noise, without hits, has none.
    ASSERT_EQ(tab->chOverview->Chart().Bars().size(), 2u);
    EXPECT_TRUE(tab->btSaveOverview->isEnabled());

    // Sorting by hits, most first, and the filter.
    tab->sgOverview->sortByColumn(2, Qt::DescendingOrder);
    EXPECT_EQ(Row(0)[0], "Music");
    // The text is found in the catalogue column ("not in catalogue"), so the filter looks beyond
    // the names and ignores case.
    tab->edOverviewFilter->setText(QStringLiteral("NOT IN"));
    ASSERT_EQ(tab->Model()->rowCount(), 1);
    EXPECT_EQ(Row(0)[0], "Laugh");

    // A row clicked: its label is the search word.
    const QTableView* view = tab->sgOverview;
    // The click lands in column 3, which shows a number, yet the search word becomes the row's
    // label: the row counts, not the cell.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(tab->Model()->index(0, 3)).center());
    EXPECT_EQ(w.Session().Zoekwoord(), "Laugh");
    EXPECT_EQ(ui.laZoekOp->text(), "Laugh");
    // The first bar, the longest, clicked.
    ui.tcData->setCurrentWidget(tab);
    tab->chOverview->resize(400, 300);
    // The point lies two pixels past the name column and two below the bar's top. The table is
    // still filtered down to Laugh, so getting Music also shows that the filter does not narrow
    // the chart.
    QTest::mouseClick(tab->chOverview->viewport(), Qt::LeftButton, {},
                      QPoint(TOverviewChartView::kNameWidth + 2, TOverviewChart::BarTop(0) + 2));
    EXPECT_EQ(w.Session().Zoekwoord(), "Music");
    EXPECT_EQ(ui.laZoekOp->text(), "Music");
}

TEST_F(OverviewTabTest, SaveOverviewWritesBothFilesThroughTheDialog) {
    Prepare();
    ASSERT_NE(tab, nullptr);
    work.MakeDir("out");
    // One path is confirmed and two files come of it: the second takes the chosen name with
    // "_matrix" before the extension.
    dialogs.Confirm(Kind::Save, Q(work.PathOf("out/mine.tsv")));
    tab->btSaveOverview->click();
    WaitIdle();
    ASSERT_FALSE(dialogs.Calls().empty());
    // The proposed name is read from the recorded call, since the confirmed path replaces it in
    // the dialog itself.
    EXPECT_EQ(dialogs.Calls().back().fileName, "Overview.tsv");
    // The text starts with a UTF-8 byte order mark and has CRLF line ends. Untimed labels keep
    // their empty last cells, so every line has eight fields.
    EXPECT_EQ(ReadFile(work.PathOf("out/mine.tsv")),
              "\xEF\xBB\xBFLabel\tIn catalogue\tHits\tFiles with hits\tShare of files\tTimed "
              "entries\tTotal duration\tMean duration\r\n"
              "Laugh\tnot in catalogue\t1\t1\t33.3%\t0\t\t\r\n"
              "Music\tok\t3\t2\t66.7%\t2\t40\t20.0\r\n"
              "Noise\tnew\t0\t0\t0.0%\t0\t\t\r\n");
    // The mark stands in a literal of its own because the "F" of "File" is a hex digit and would
    // be read as part of the last escape. The matrix has a line for each file and a column for
    // each label, also where all counts are zero; b_labels.xml gives Music 2 from two spellings.
    EXPECT_EQ(ReadFile(work.PathOf("out/mine_matrix.tsv")),
              "\xEF\xBB\xBF"
              "File\tLaugh\tMusic\tNoise\r\n" +
                  work.PathOf("r/a_labels.xml") + "\t1\t1\t0\r\n" + work.PathOf("r/b_labels.xml") +
                  "\t0\t2\t0\r\n" + work.PathOf("r/c_labels.xml") + "\t0\t0\t0\r\n");

    // A save that cannot be made shows the error and leaves nothing.
    dialogs.Confirm(Kind::Save, Q(work.PathOf("missing/x.tsv")));
    tab->btSaveOverview->click();
    WaitIdle();
    const QStringList errors = dialogs.TakeErrors();
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot create file"))) << S(errors[0]);
}

// Not a check: the README's picture of the tab, made only when GLEANOR_OVERVIEW_SCREENSHOT names
// the file to write, over a made-up project of 120 files and 24 labels.
TEST_F(OverviewTabTest, ReadmeScreenshot) {
    const char* shot = std::getenv("GLEANOR_OVERVIEW_SCREENSHOT");
    if (!shot) GTEST_SKIP() << "set GLEANOR_OVERVIEW_SCREENSHOT=<file.png> to make the picture";
    const std::vector<std::string> names = {
        "Speech",  "Laughter", "Music", "Silence", "Applause", "Crosstalk", "Breath", "Cough",
        "Singing", "Whisper",  "Noise", "Door",    "Phone",    "Footsteps", "Dog",    "Traffic",
        "Rain",    "Wind",     "Clock", "Bell",    "Laugther", "Musik",     "Typing", "Knock"};
    std::string catalogue = "<labels>";
    for (std::size_t l = 0; l < names.size(); ++l) {
        // These three stay out of the catalogue, so the picture also has labels that are used but
        // not listed.
        if (names[l] == "Laugther" || names[l] == "Musik" || names[l] == "Typing") continue;
        // Positions 4, 9, 14 and 19 become "proposed": Applause, Whisper, Dog and Bell.
        catalogue += "<label status=\"" + std::string(l % 5 == 4 ? "proposed" : "active") +
                     "\"><naam>" + names[l] + "</naam></label>";
    }
    // Thunder is in the catalogue but in none of the files, which gives the picture a row without
    // hits.
    catalogue += "<label status=\"retired\"><naam>Thunder</naam></label></labels>";
    for (int f = 0; f < 120; ++f) {
        std::vector<std::vector<std::string>> entries;
        // The number of entries falls with l. For l = 0 the limit is 11, which a remainder of 11
        // is always below, so each file gets 12 / 1 + 1 = 13. For l = 23 the limit is 11 - 7 = 4,
        // so only files with remainder 0 to 3 get an entry, and then 12 / 24 + 1 = 1.
        for (std::size_t l = 0; l < names.size(); ++l) {
            // Fewer entries the further down the list, as labels are used.
            const int count =
                static_cast<int>((f * 7 + l * 3) % 11 < 11 - l / 3 ? 12 / (l + 1) + 1 : 0);
            for (int e = 0; e < count; ++e) {
                const int start = (e * 4000 + f * 37) % 600000;
                // Only e = 8 gives the end time in clock form, and only the first label has that
                // many entries. The others last 800 + l * 90, from 800 up to 2870.
                entries.push_back({names[l], std::to_string(start),
                                   e % 9 == 8 ? "00:01:02" : std::to_string(start + 800 + l * 90)});
            }
        }
        // Empties the files 0, 17, 34 and so on up to 119, eight in all, so that some files have
        // no entry.
        if (f % 17 == 0) entries.clear();
        // Adding 100 keeps the numbers at three digits, so the names sort in number order.
        work.Write("p/session" + std::to_string(100 + f) + "_labels.xml", Labelled(entries));
    }
    TformGleanor& w = Start();
    dialogs.Confirm(Kind::Folder, Q(work.PathOf("p")));
    ui.miSelectLabelsFiles->trigger();
    WaitIdle();
    dialogs.Confirm(Kind::Open, Q(work.Write("catalogue.xml", catalogue)));
    ui.miOpenAvialable->trigger();
    w.findChild<QAction*>(QStringLiteral("miCheckLabels"))->trigger();
    WaitIdle();
    tab = w.findChild<TOverviewTab*>(QStringLiteral("tiOverview"));
    ASSERT_NE(tab, nullptr);
    tab->sgOverview->sortByColumn(2, Qt::DescendingOrder);
    w.resize(1280, 720);
    w.show();
    // Showing and resizing leave events in the queue; several rounds let the layout settle before
    // the window is grabbed.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    // The image format follows from the file name's extension, so a name without a known one makes
    // the save fail.
    EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(shot)));
}

TEST(OverviewModelTest, PassesTheModelTesterThroughResetsSortsAndFilters) {
    auto overview = std::make_shared<TOverview>();
    // Hits repeat over 0 to 10, for example i = 4 gives 28 % 11 = 6, and i = 0, 11 and 22 give
    // none. Thirty labels over eleven values make ties certain, which the sort has to cope with.
    for (int i = 0; i < 30; ++i) {
        TOverviewLabel& label = overview->labels.emplace_back();
        label.name = "label " + std::to_string(100 + i);
        label.hits = static_cast<std::uint64_t>((i * 7) % 11);
        label.files = label.hits ? 1 : 0;
        label.inCatalogue = i % 3 == 0;
    }
    overview->files = 1;
    TOverviewModel model;
    // Attached while the model is empty, so that it also watches the first reset. In fatal mode a
    // broken model rule ends the program at once instead of failing one expectation.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    model.SetOverview(overview);
    EXPECT_EQ(model.rowCount(), 30);
    // A persistent index follows its label through a sort.
    const QPersistentModelIndex held = model.index(4, 0);
    model.sort(2, Qt::DescendingOrder);
    EXPECT_EQ(held.data().toString(), "label 104");
    // Neighbours may be equal because of the ties, so the order is checked as "not smaller".
    for (int r = 1; r < model.rowCount(); ++r) {
        EXPECT_GE(model.index(r - 1, 2).data().toString().toInt(),
                  model.index(r, 2).data().toString().toInt());
    }
    model.SetFilter(QStringLiteral("label 11"));
    // Matches "label 110" to "label 119".
    EXPECT_EQ(model.rowCount(), 10);
    // A row beyond the end gives an empty name instead of an invalid access.
    EXPECT_EQ(model.LabelAt(99), "");
    model.SetOverview(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
}  // namespace gleanor::test
