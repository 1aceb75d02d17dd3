// The catalogue grid: loaded at start-up and from the menu, filled, clicked.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "core/defSettingsGleanor.h"
#include "documents/Errors.h"
#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

// A catalogue entry as the fixture writes it; "" attributes are written empty.
struct Label {
    // The order here is that of the braces in the tests, not that of the grid: {"music", "Music
    // plays", "new", "01-02-2024", "Ann"} shows up as the cells 1, new, 01-02-2024, music, Music
    // plays, Ann.
    std::string naam, beschrijving, status, datum, proposer;
};

// Values go in unescaped, so a test can plant markup in a field, as
// FailingReadStopsTheFillAtThatCell does with "<i>y</i>"; a plain "&" or "<" would break the
// document. The root says aantal="1" however many labels follow, and the tests still expect a row
// for each label, so the row count must not come from that attribute.
std::string CatalogueXml(const std::vector<Label>& labels) {
    std::string xml = "<?xml version=\"1.0\"?>\n<labels datum=\"x\" aantal=\"1\">\n";
    for (const Label& l : labels) {
        xml += "  <label status=\"" + l.status + "\"><naam>" + l.naam + "</naam><beschrijving>" +
               l.beschrijving + "</beschrijving><indiener datum=\"" + l.datum + "\">" + l.proposer +
               "</indiener></label>\n";
    }
    return xml + "</labels>\n";
}

// Reads the session's own grid, not the table on screen, so tests that care about the view check
// its model as well. Cell takes the column first and the row second, the reverse of a Qt model's
// index(row, column).
std::vector<std::string> Row(const TformGleanor& w, std::size_t row) {
    std::vector<std::string> cells;
    for (std::size_t c = 0; c < 6; ++c) cells.push_back(w.Session().Catalogue().Cell(c, row));
    return cells;
}

using Cells = std::vector<std::string>;

// The second entry has no proposer, so an empty last cell is covered wherever these three are
// loaded.
const std::vector<Label> kThree{{"music", "Music plays", "new", "01-02-2024", "Ann"},
                                {"noise", "Noise only", "ok", "03-04-2024", ""},
                                {"speech", "Someone talks", "old", "05-06-2024", "Bob"}};

class CatalogueTest : public GuiTest {
protected:
    // The settings must be on disk before Start(), because start-up takes the catalogue's path
    // from them. The path is put into the XML as it stands, so it must hold no character that XML
    // reserves.
    void StartWithCatalogue(const std::string& path) {
        WriteSettings(SettingsDir(), "<files use=\"false\"><fn_results/><fn_availablelabels>" +
                                         path + "</fn_availablelabels></files>");
        Start();
    }
};

TEST_F(CatalogueTest, StartUpLoadsTheCatalogueNamedInTheSettings) {
    const std::string path = work.Write("cat.xml", CatalogueXml(kThree));
    StartWithCatalogue(path);
    TformGleanor& w = *window;

    ASSERT_EQ(w.Session().Catalogue().RowCount(), 3u);
    EXPECT_EQ(ui.sgZoekResultaten->model()->rowCount(), 3);
    EXPECT_EQ(Row(w, 0), (Cells{"1", "new", "01-02-2024", "music", "Music plays", "Ann"}));
    EXPECT_EQ(Row(w, 1), (Cells{"2", "ok", "03-04-2024", "noise", "Noise only", ""}));
    EXPECT_EQ(Row(w, 2), (Cells{"3", "old", "05-06-2024", "speech", "Someone talks", "Bob"}));
    // Row 2, column 3 in the view is Cell(3, 2) in the session: the name of the third entry.
    EXPECT_EQ(ui.sgZoekResultaten->model()->index(2, 3).data().toString(), "speech");
    EXPECT_EQ(S(ui.edAvailableLabels->text()), path);
    // A load at start-up leaves the first tab in front; only the load from the menu brings the
    // catalogue's tab forward.
    EXPECT_EQ(ui.tcData->currentWidget(), ui.tiLabelfiles);
    EXPECT_NE(w.Session().DeLabels(), nullptr);
}

TEST_F(CatalogueTest, StartUpSkipsAPathThatNamesNoFile) {
    // A path that does not exist and one that exists but is a folder: both are passed over without
    // a catalogue.
    for (const std::string& path : {work.PathOf("missing.xml"), work.MakeDir("folder.xml")}) {
        StartWithCatalogue(path);
        // 100 is the number of rows the grid has while no catalogue has been loaded; the tests
        // below use it as the sign of that state.
        EXPECT_EQ(window->Session().Catalogue().RowCount(), 100u) << path;
        EXPECT_EQ(window->Session().DeLabels(), nullptr) << path;
        // Column 3, row 7 lies inside the 100 blank rows, so the click is in range but finds no
        // name, and the search word stays empty.
        Probe::Run(*window, [&] { window->sgZoekResultatenCellClick(3, 7); });
        EXPECT_EQ(window->Session().Zoekwoord(), "") << path;
    }
}

// A catalogue that cannot be read no longer locks the program out: the start goes on without a
// catalogue, and the box says why and which file.
TEST_F(CatalogueTest, BrokenCatalogueAtStartUpIsReportedAndTheProgramStartsWithoutOne) {
    // Well-formed, but the root is "Labels" with a capital: the root's name is compared with its
    // case.
    const std::string wrongRoot = work.Write("root.xml", "<Labels><label/></Labels>");
    const std::string malformed = work.Write("bad.xml", "<labels><label>\n</labels>");
    // A catalogue whose fill fails part-way leaves no half-filled grid behind either.
    const std::string mixed = work.Write(
        "mixed.xml",
        "<labels><label><naam>a</naam></label><label><naam>b<i/></naam></label></labels>");
    // Each box is the error's own message, a line break and the path of the file.
    const std::pair<std::string, std::string> cases[] = {
        {wrongRoot, "Interface not supported.\n" + wrongRoot},
        {malformed, "Start-end tags mismatch\r\nLine: 2\r\n</labels>.\n" + malformed},
        {mixed, "Element \"naam\" does not contain a single text node.\n" + mixed},
    };
    for (const auto& [path, box] : cases) {
        SCOPED_TRACE(path);
        StartWithCatalogue(path);
        EXPECT_EQ(dialogs.TakeErrors(), QStringList{Q(box)});
        ASSERT_TRUE(window);
        EXPECT_EQ(window->Session().DeLabels(), nullptr);
        EXPECT_EQ(window->Session().Catalogue().RowCount(), 100u);
        // In the mixed file the first name, "a", can be read and belongs in this cell; that it is
        // empty shows that the rows filled before the error were dropped.
        EXPECT_EQ(window->Session().Catalogue().Cell(3, 0), "");
        // The path is kept although the load failed, in the settings and in the edit box alike.
        EXPECT_EQ(window->Session().Settings().fnAvailableLabels, path);
        EXPECT_EQ(S(ui.edAvailableLabels->text()), path);
    }
}

TEST_F(CatalogueTest, MenuLoadReplacesTheRowsAndBringsTheTabToFront) {
    TformGleanor& w = Start();
    const std::string first = work.Write("first.xml", CatalogueXml(kThree));
    const std::string second = work.Write("second.xml", CatalogueXml({{"wind", "", "", "", "Cy"}}));
    dialogs.Confirm(Kind::Open, Q(first));
    ui.miOpenAvialable->trigger();
    ASSERT_EQ(w.Session().Catalogue().RowCount(), 3u);
    // Another tab is put in front, so that the check at the end can only pass if the second load
    // itself brings the catalogue's tab back.
    ui.tcData->setCurrentWidget(ui.tiSettings);
    // Moved off its first value, so that the 1 expected below shows that the menu action sets the
    // filter anew each time.
    w.OpenDialoog.FilterIndex = 2;
    dialogs.Confirm(Kind::Open, Q(second));

    ui.miOpenAvialable->trigger();

    ASSERT_EQ(dialogs.Calls().size(), 2u);
    // The second dialog offers the file loaded before, yet starts in the settings folder and not
    // in that file's own.
    EXPECT_EQ(S(dialogs.Calls()[1].fileName), first);
    EXPECT_EQ(dialogs.Calls()[1].filterIndex, 1);
    EXPECT_EQ(S(dialogs.Calls()[1].startFolder), SettingsDir());
    // Down from three rows to one: nothing of the first catalogue may remain below the new row.
    EXPECT_EQ(w.Session().Catalogue().RowCount(), 1u);
    EXPECT_EQ(ui.sgZoekResultaten->model()->rowCount(), 1);
    EXPECT_EQ(Row(w, 0), (Cells{"1", "", "", "wind", "", "Cy"}));
    EXPECT_EQ(ui.tcData->currentWidget(), ui.tibeschikbareLabelsVolledig);
    EXPECT_EQ(S(ui.edAvailableLabels->text()), second);
    EXPECT_EQ(w.Session().Settings().fnAvailableLabels, second);
}

TEST_F(CatalogueTest, MenuLoadThatFailsKeepsEverythingButThePath) {
    TformGleanor& w = Start();
    const std::string good = work.Write("good.xml", CatalogueXml(kThree));
    dialogs.Confirm(Kind::Open, Q(good));
    ui.miOpenAvialable->trigger();
    // Held to compare the object itself afterwards: a failed load must leave the same document in
    // place, not an equal one read again.
    const auto labelsBefore = w.Session().DeLabels();
    ui.tcData->setCurrentWidget(ui.tiSettings);
    const std::string wrong = work.Write("wrong.xml", "<mijnlabels/>");
    dialogs.Confirm(Kind::Open, Q(wrong));

    ui.miOpenAvialable->trigger();

    EXPECT_EQ(dialogs.TakeErrors(), QStringList{Q("Interface not supported.\n" + wrong)});
    // After a failed load from the menu the two differ: the settings already name the new file,
    // while the edit box still shows the one whose rows are in the grid.
    EXPECT_EQ(w.Session().Settings().fnAvailableLabels, wrong);
    EXPECT_EQ(w.Session().DeLabels(), labelsBefore);
    EXPECT_EQ(Row(w, 1), (Cells{"2", "ok", "03-04-2024", "noise", "Noise only", ""}));
    EXPECT_EQ(ui.tcData->currentWidget(), ui.tiSettings);
    EXPECT_EQ(S(ui.edAvailableLabels->text()), good);
}

// Unlike start-up, a load from the menu that fails part-way leaves what it had filled. Four rows
// are loaded first and then a file of three, so new rows, old rows and the new row count can be
// told apart.
TEST_F(CatalogueTest, FailingReadStopsTheFillAtThatCell) {
    TformGleanor& w = Start();
    const std::string first = work.Write("first.xml", CatalogueXml({{"a", "A", "s1", "d1", "p1"},
                                                                    {"b", "B", "s2", "d2", "p2"},
                                                                    {"c", "C", "s3", "d3", "p3"},
                                                                    {"d", "D", "s4", "d4", "p4"}}));
    dialogs.Confirm(Kind::Open, Q(first));
    ui.miOpenAvialable->trigger();
    ui.tcData->setCurrentWidget(ui.tiSettings);
    // The second entry's name holds an element, which cannot be read as text.
    const std::string broken =
        work.Write("broken.xml", CatalogueXml({{"x", "X", "t1", "e1", "q1"},
                                               {"<i>y</i>", "Y", "t2", "e2", "q2"},
                                               {"z", "Z", "t3", "e3", "q3"}}));
    dialogs.Confirm(Kind::Open, Q(broken));

    ui.miOpenAvialable->trigger();

    EXPECT_EQ(dialogs.TakeErrors(),
              QStringList{Q("Element \"naam\" does not contain a single text node.\n" + broken)});
    // The count is already that of the new file, 3 and not 4, so the grid is resized before the
    // first cell is filled.
    ASSERT_EQ(w.Session().Catalogue().RowCount(), 3u);
    EXPECT_EQ(ui.sgZoekResultaten->model()->rowCount(), 3);
    EXPECT_EQ(Row(w, 0), (Cells{"1", "t1", "e1", "x", "X", "q1"}));
    // The second entry's status and date, "t2" and "e2", can be read, but the old "s2" and "d2"
    // are still there: the name is read, and fails, before they are written. The third row is not
    // reached at all.
    EXPECT_EQ(Row(w, 1), (Cells{"2", "s2", "d2", "b", "B", "p2"}));
    EXPECT_EQ(Row(w, 2), (Cells{"3", "s3", "d3", "c", "C", "p3"}));
    EXPECT_EQ(w.Session().Settings().fnAvailableLabels, broken);
    EXPECT_EQ(ui.tcData->currentWidget(), ui.tiSettings);
    EXPECT_EQ(S(ui.edAvailableLabels->text()), first);
}

// The first entry has an indiener with a date but no text; the second lacks the status, the
// description and the indiener. Each missing part gives an empty cell and no error.
TEST_F(CatalogueTest, EmptyProposerAndMissingIndienerGiveEmptyCells) {
    const std::string path =
        work.Write("cat.xml",
                   "<labels><label status=\"s\"><naam>n1</naam><beschrijving>b</beschrijving>"
                   "<indiener datum=\"d\"/></label><label><naam>n2</naam></label></labels>");
    StartWithCatalogue(path);
    EXPECT_EQ(Row(*window, 0), (Cells{"1", "s", "d", "n1", "b", ""}));
    EXPECT_EQ(Row(*window, 1), (Cells{"2", "", "", "n2", "", ""}));
}

TEST_F(CatalogueTest, CancelledMenuLoadChangesNothing) {
    TformGleanor& w = Start();
    dialogs.Cancel(Kind::Open);
    ui.miOpenAvialable->trigger();
    EXPECT_EQ(w.Session().Settings().fnAvailableLabels, "");
    EXPECT_EQ(w.Session().Catalogue().RowCount(), 100u);
    EXPECT_EQ(ui.tcData->currentWidget(), ui.tiLabelfiles);
}

TEST_F(CatalogueTest, ClickOnAnyCellOfARowTakesItsName) {
    StartWithCatalogue(work.Write("cat.xml", CatalogueXml(kThree)));
    TformGleanor& w = *window;
    w.show();
    ui.tcData->setCurrentWidget(ui.tibeschikbareLabelsVolledig);
    // The cell positions and the mouse click below need a window that is really on screen with the
    // grid's tab in front.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTableView* grid = ui.sgZoekResultaten;

    // The first column and the description: wherever the row is clicked, the word comes from the
    // name in column 3.
    for (const int column : {0, 4}) {
        const QRect cell = grid->visualRect(grid->model()->index(1, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(w.Session().Zoekwoord(), "noise") << column;
        EXPECT_EQ(ui.laZoekOp->text(), "noise") << column;
    }
    // Row 3 is the first past the three entries; -1 and 1000 lie further out. The word is still
    // "noise" when row 3 is tried, so the empty result shows that it is cleared and not merely
    // left alone. No mouse can reach such rows, so the handler is called directly.
    for (const int row : {3, -1, 1000}) {
        Probe::Run(w, [&] { w.sgZoekResultatenCellClick(0, row); });
        EXPECT_EQ(w.Session().Zoekwoord(), "") << row;
        EXPECT_EQ(ui.laZoekOp->text(), "") << row;
    }
}

}  // namespace
}  // namespace gleanor::test
