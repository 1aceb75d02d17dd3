// Working with the hits in the window and on the command line: several labels and patterns
// searched at once, the results grid sorted and filtered, the shown rows saved, a hit's file
// opened through the desktop.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <sstream>

#include "cli/Cli.h"
#include "core/Paths.h"
#include "core/ResultsExport.h"
#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

std::string Entry(const std::string& naam, const std::string& row, const std::string& tekst) {
    return "<mijnlabel startrij=\"" + row + "\" eindrij=\"" + row + "\" starttijd=\"" + row +
           "0\" eindtijd=\"" + row + "9\"><naam>" + naam + "</naam><tekst>" + tekst +
           "</tekst></mijnlabel>";
}

// Rows as "<label> <start row>", in the order given.
using Hits = std::vector<std::string>;

class HitsTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        work.Write("r/a_labels.xml", "<mijnlabels>" + Entry("music", "1", "la la") +
                                         Entry("speech", "2", "hi") + Entry("MUSIC", "3", "Two") +
                                         Entry("noise", "10", "shh") + "</mijnlabels>");
        // "rare" is in no catalogue.
        work.Write("r/sub/b_labels.xml", "<mijnlabels>" + Entry("music", "4", "b") +
                                             Entry("wind", "5", "w") + Entry("rare", "6", "x") +
                                             "</mijnlabels>");
        catalogue = work.Write("cat.xml",
                               "<labels><label><naam>music</naam></label><label><naam>speech</naam>"
                               "</label><label><naam>wind</naam></label><label><naam>noise</naam>"
                               "</label></labels>");
    }

    // The window after scanning work/r and loading the catalogue, shown on "Available Labels".
    TformGleanor& Window() {
        TformGleanor& w = Start();
        dialogs.Confirm(Kind::Folder, Q(work.PathOf("r")));
        ui.miSelectLabelsFiles->trigger();
        WaitIdle();
        dialogs.Confirm(Kind::Open, Q(catalogue));
        ui.miOpenAvialable->trigger();
        return w;
    }

    template <typename T>
    T* Find(const char* name) {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The rows the results grid shows, as "<label> <start row>".
    Hits Shown() {
        QAbstractItemModel* model = ui.sgFilesMetLabel->model();
        Hits hits;
        for (int r = 0; r < model->rowCount(); ++r) {
            hits.push_back(S(model->index(r, 2).data().toString()) + " " +
                           S(model->index(r, 3).data().toString()));
        }
        return hits;
    }

    // The catalogue rows the grid shows, by name.
    QStringList CatalogueShown() {
        QAbstractItemModel* model = ui.sgZoekResultaten->model();
        QStringList names;
        for (int r = 0; r < model->rowCount(); ++r) names << model->index(r, 3).data().toString();
        return names;
    }

    void Search() {
        ui.btZoekLabels->click();
        WaitIdle();
    }

    // Selects catalogue rows as Ctrl-clicks do, the last of them clicked.
    void SelectCatalogueRows(const std::vector<int>& rows) {
        QItemSelectionModel* selection = ui.sgZoekResultaten->selectionModel();
        selection->clearSelection();
        QAbstractItemModel* model = ui.sgZoekResultaten->model();
        for (const int row : rows) {
            selection->select(model->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        emit ui.sgZoekResultaten->clicked(model->index(rows.back(), 3));
    }

    // A real click on the header of `column` of the results grid.
    void ClickHeader(int column) {
        QHeaderView* header = ui.sgFilesMetLabel->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        WaitIdle();
    }

    void TypeFilter(const QString& text) {
        Find<QLineEdit>("edFilter")->setText(text);
        WaitIdle();
    }

    std::string catalogue;
};

// ---------------------------------------------------------------------------------------------
// Several labels and patterns

TEST_F(HitsTest, SeveralSelectedLabelsAreSearchedInOnePassAndNamedSafely) {
    TformGleanor& w = Window();
    SelectCatalogueRows({0, 2});  // music, wind
    EXPECT_EQ(ui.laZoekOp->text(), "music, wind");
    Search();
    EXPECT_EQ(Shown(), (Hits{"music 1", "MUSIC 3", "music 4", "wind 5"}));
    EXPECT_EQ(ui.laAantalGevondenItems->text(), "4 items found");
    // Each file was read once, as for one label.
    EXPECT_EQ(w.Session().Log().Count(), 2u);

    dialogs.Cancel(Kind::Save);
    ui.miSave->trigger();
    EXPECT_EQ(dialogs.Calls().back().fileName, "Results_music_and_1_more.xml");

    // A plain click afterwards is the single search again.
    emit ui.sgZoekResultaten->clicked(ui.sgZoekResultaten->model()->index(1, 3));
    EXPECT_EQ(ui.laZoekOp->text(), "speech");
    Search();
    EXPECT_EQ(Shown(), (Hits{"speech 2"}));

    // Rows selected from the keyboard count too.
    ui.sgZoekResultaten->selectAll();
    EXPECT_EQ(ui.laZoekOp->text(), "music, speech, wind, noise");
    Search();
    EXPECT_EQ(Shown().size(), 6u);
}

TEST_F(HitsTest, APatternFiltersTheCatalogueAndSearchesEveryLabelItMatches) {
    TformGleanor& w = Window();
    QAbstractItemModelTester tester(ui.sgZoekResultaten->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QLineEdit* pattern = Find<QLineEdit>("edPattern");
    pattern->setText(QStringLiteral("*N*"));
    EXPECT_EQ(CatalogueShown(), (QStringList{"wind", "noise"}));
    EXPECT_EQ(ui.laZoekOp->text(), "Pattern: *N*");
    // A row clicked in the filtered grid is the row shown there.
    emit ui.sgZoekResultaten->clicked(ui.sgZoekResultaten->model()->index(1, 3));
    EXPECT_EQ(w.Session().Zoekwoord(), "noise");

    // Labels that the catalogue does not hold are found too.
    pattern->setText(QStringLiteral("r*"));
    EXPECT_EQ(CatalogueShown(), QStringList{});
    Search();
    EXPECT_EQ(Shown(), (Hits{"rare 6"}));

    // The same toggle reads it as a regular expression.
    Find<QCheckBox>("cbPatternRegex")->setChecked(true);
    pattern->setText(QStringLiteral("^(sp|wi)"));
    EXPECT_EQ(CatalogueShown(), (QStringList{"speech", "wind"}));
    Search();
    EXPECT_EQ(Shown(), (Hits{"speech 2", "wind 5"}));

    // A catalogue opened anew is shown under the pattern too.
    work.Write("cat2.xml",
               "<labels><label><naam>wisp</naam></label><label><naam>music</naam>"
               "</label><label><naam>spin</naam></label></labels>");
    dialogs.Confirm(Kind::Open, Q(work.PathOf("cat2.xml")));
    ui.miOpenAvialable->trigger();
    EXPECT_EQ(CatalogueShown(), (QStringList{"wisp", "spin"}));

    // Emptied, the grid shows every label and the search word is the row clicked last.
    pattern->clear();
    EXPECT_EQ(CatalogueShown().size(), 3);
    EXPECT_EQ(ui.laZoekOp->text(), "noise");
}

TEST_F(HitsTest, ABadRegularExpressionIsToldAtItsFieldNotInABox) {
    Window();
    QLabel* patternMessage = Find<QLabel>("laPatternMessage");
    Find<QCheckBox>("cbPatternRegex")->setChecked(true);
    Find<QLineEdit>("edPattern")->setText(QStringLiteral("mu(sic"));
    EXPECT_TRUE(patternMessage->text().startsWith("The regular expression is not valid"))
        << S(patternMessage->text());
    EXPECT_EQ(CatalogueShown().size(), 4);  // the grid stays as it was
    Find<QLineEdit>("edPattern")->setText(QStringLiteral("mu(sic)"));
    EXPECT_EQ(patternMessage->text(), "");
    EXPECT_EQ(CatalogueShown(), QStringList{"music"});

    SelectCatalogueRows({0, 0});
    Search();
    QLabel* filterMessage = Find<QLabel>("laFilterMessage");
    Find<QCheckBox>("cbFilterRegex")->setChecked(true);
    TypeFilter(QStringLiteral("[a-"));
    EXPECT_TRUE(filterMessage->text().startsWith("The regular expression is not valid"))
        << S(filterMessage->text());
    EXPECT_EQ(Shown().size(), 3u);
    TypeFilter(QStringLiteral("^b$"));
    EXPECT_EQ(filterMessage->text(), "");
    EXPECT_EQ(Shown(), (Hits{"music 4"}));
    // TearDown fails the test for any "Error" box.
}

// ---------------------------------------------------------------------------------------------
// Sort, filter, save the shown rows

TEST_F(HitsTest, HeaderClicksSortUpDownAndBackToTheSearchOrder) {
    TformGleanor& w = Window();
    QAbstractItemModelTester tester(ui.sgFilesMetLabel->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    SelectCatalogueRows({0, 2});
    Search();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QHeaderView* header = ui.sgFilesMetLabel->horizontalHeader();

    // "Resulting text" under the label comparison: letter case does not order.
    ClickHeader(7);
    EXPECT_EQ(Shown(), (Hits{"music 4", "music 1", "MUSIC 3", "wind 5"}));
    EXPECT_EQ(header->sortIndicatorSection(), 7);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    ClickHeader(7);
    EXPECT_EQ(Shown(), (Hits{"wind 5", "MUSIC 3", "music 1", "music 4"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    ClickHeader(7);
    EXPECT_EQ(Shown(), (Hits{"music 1", "MUSIC 3", "music 4", "wind 5"}));
    EXPECT_EQ(header->sortIndicatorSection(), -1);

    // Numbers as numbers: 10 after 5 once "noise" is searched too.
    SelectCatalogueRows({0, 3});
    Search();
    EXPECT_EQ(header->sortIndicatorSection(), -1);  // a new search shows its own order
    ClickHeader(3);
    ClickHeader(3);
    EXPECT_EQ(Shown(), (Hits{"noise 10", "music 4", "MUSIC 3", "music 1"}));
}

TEST_F(HitsTest, TheFilterKeepsMatchingRowsAndCountsThem) {
    Window();
    QAbstractItemModelTester tester(ui.sgFilesMetLabel->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QLabel* count = Find<QLabel>("laShownCount");
    EXPECT_EQ(count->text(), "");  // nothing searched yet
    SelectCatalogueRows({0, 1, 2, 3});
    Search();
    EXPECT_EQ(count->text(), "6 of 6 shown");

    TypeFilter(QStringLiteral("TWO"));  // letter case ignored
    EXPECT_EQ(Shown(), (Hits{"MUSIC 3"}));
    EXPECT_EQ(count->text(), "1 of 6 shown");
    TypeFilter(QStringLiteral("/SUB/"));  // the path's folder is a cell too
    EXPECT_EQ(Shown(), (Hits{"music 4", "wind 5"}));
    TypeFilter(QStringLiteral("nothing like it"));
    EXPECT_EQ(count->text(), "0 of 6 shown");
    TypeFilter(QString());
    EXPECT_EQ(count->text(), "6 of 6 shown");

    // The filter stays in its field and applies to the next search.
    TypeFilter(QStringLiteral("music"));
    SelectCatalogueRows({0, 2});
    Search();
    EXPECT_EQ(Shown(), (Hits{"music 1", "MUSIC 3", "music 4"}));
    EXPECT_EQ(count->text(), "3 of 4 shown");
}

TEST_F(HitsTest, SaveShownRowsWritesTheShownRowsInTheirOrderAndSaveResultsAllOfThem) {
    TformGleanor& w = Window();
    SelectCatalogueRows({0, 2});
    Search();
    QPushButton* save = Find<QPushButton>("btSaveShown");
    ASSERT_TRUE(save->isEnabled());
    TypeFilter(QStringLiteral("music"));
    Probe::Run(w, [&] { w.sgFilesMetLabelHeaderClick(3); });
    Probe::Run(w, [&] { w.sgFilesMetLabelHeaderClick(3); });
    WaitIdle();
    ASSERT_EQ(Shown(), (Hits{"music 4", "MUSIC 3", "music 1"}));

    const std::string shown = work.PathOf("shown.xml");
    dialogs.Confirm(Kind::Save, Q(shown));
    save->click();
    WaitIdle();
    EXPECT_EQ(dialogs.Calls().back().fileName, "Results_music_and_1_more.xml");
    const std::string a = work.PathOf("r/a_labels.xml");
    const std::string b = work.PathOf("r/sub/b_labels.xml");
    const std::string header =
        "\xEF\xBB\xBFResultaat van zoeken in de gelabelde files op: music, wind\r\n\r\n"
        "Start row\tEnd row\tText\tFilename\r\n";
    EXPECT_EQ(ReadFile(work.PathOf("shown.csv")),
              header + "4\t4\tb\t" + b + "\r\n3\t3\tTwo\t" + a + "\r\n1\t1\tla la\t" + a + "\r\n");

    // "Save results" still saves the whole search in search order.
    dialogs.Confirm(Kind::Save, Q(work.PathOf("all.xml")));
    ui.miSave->trigger();
    WaitIdle();
    EXPECT_EQ(ReadFile(work.PathOf("all.csv")), header + "1\t1\tla la\t" + a + "\r\n3\t3\tTwo\t" +
                                                    a + "\r\n4\t4\tb\t" + b + "\r\n5\t5\tw\t" + b +
                                                    "\r\n");
}

// ---------------------------------------------------------------------------------------------
// Open the source

TEST_F(HitsTest, ADoubleClickOpensTheHitsFileAndTheMenuShowsAndCopies) {
    TformGleanor& w = Window();
    SelectCatalogueRows({0, 2});
    Search();
    // b, la la, Two, w: the first shown row lies in the second file.
    Probe::Run(w, [&] { w.sgFilesMetLabelHeaderClick(7); });
    WaitIdle();
    const QString a = Q(work.PathOf("r/a_labels.xml"));
    const QString b = Q(work.PathOf("r/sub/b_labels.xml"));
    QTableView* grid = ui.sgFilesMetLabel;

    emit grid->doubleClicked(grid->model()->index(0, 4));
    EXPECT_EQ(dialogs.opened, QStringList{b});

    grid->setCurrentIndex(grid->model()->index(1, 0));
    Find<QAction>("miOpenHit")->trigger();
    Find<QAction>("miShowHitFolder")->trigger();
    EXPECT_EQ(dialogs.opened, (QStringList{b, a, Q(work.Path() + "/r")}));
    Find<QAction>("miCopyHitPath")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), a);

    grid->clearSelection();
    grid->selectionModel()->select(grid->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(grid->model()->index(3, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Find<QAction>("miCopyHitRows")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "4\t4\tb\t" + b + "\r\n5\t5\tw\t" + b + "\r\n");

    // A desktop that cannot open the file: the "Error" box names it.
    dialogs.desktopOpens = false;
    emit grid->doubleClicked(grid->model()->index(2, 0));
    const QStringList errors = dialogs.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(a)) << S(errors[0]);
}

// ---------------------------------------------------------------------------------------------
// The command line

struct TCliRun {
    int status;
    std::string out, err;
};

class CliHitsTest : public HitsTest {
protected:
    TCliRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"search", "--read", work.PathOf("r")});
        std::ostringstream out, err;
        cli::TCliIo io{out, err, false, {}, {}};
        const int status = cli::RunCli(args, io);
        return {status, out.str(), err.str()};
    }

    // The hits of an output, as "<label> <start row>".
    static Hits Rows(const std::string& out) {
        Hits hits;
        std::istringstream lines(out);
        std::string line;
        std::getline(lines, line);  // the header
        while (std::getline(lines, line)) {
            std::vector<std::string> cells;
            std::istringstream split(line);
            for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
            hits.push_back(cells.at(2) + " " + cells.at(3));
        }
        return hits;
    }
};

TEST_F(CliHitsTest, SeveralLabelsAGlobOrARegexFindWhatTheWindowFinds) {
    struct Case {
        std::vector<std::string> args;
        Hits hits;
    };
    for (const Case& c : {
             Case{{"-l", "music", "--label", "WIND"}, {"music 1", "MUSIC 3", "music 4", "wind 5"}},
             Case{{"-l", "speech"}, {"speech 2"}},
             Case{{"--glob", "*N*"}, {"noise 10", "wind 5"}},
             Case{{"-g", "r?re"}, {"rare 6"}},
             Case{{"--regex", "^(sp|ra)"}, {"speech 2", "rare 6"}},
             Case{{"-E", "z"}, {}},
         }) {
        const TCliRun run = Run(c.args);
        EXPECT_EQ(run.status, cli::kOk) << run.err;
        EXPECT_EQ(run.out.rfind("#\tFilename\tLabel\t", 0), 0u);
        EXPECT_EQ(Rows(run.out), c.hits) << c.args.front() << " " << c.args[1];
    }
}

TEST_F(CliHitsTest, ABadRegexFailsBeforeAnythingIsReadAndTheSaveIsNamedByThePattern) {
    const TCliRun bad = Run({"--regex", "(music"});
    EXPECT_EQ(bad.status, cli::kFailed);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err.rfind("gleanor-cli: The regular expression is not valid", 0), 0u) << bad.err;

    const TCliRun saved = Run({"-g", "m*", "--save", work.PathOf("m.xml")});
    EXPECT_EQ(saved.status, cli::kOk) << saved.err;
    const std::string text = ReadFile(work.PathOf("m.csv"));
    EXPECT_NE(text.find("gelabelde files op: m*\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n4\t4\tb\t"), std::string::npos) << text;
}

}  // namespace
}  // namespace gleanor::test
