// The window's layout: texts, icons, states and sizes of its controls.

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include "app/ElidedLabel.h"
#include "app/ImageLijst.h"
#include "app/WindowGeometry.h"
#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

// True when the icon draws something: the SVG was found and rendered.
bool Renders(const QIcon& icon) {
    // A null icon gives a null pixmap and so a null image, which ends here as "does not render".
    // The loops below take their bounds from the image, not from 16, because the pixmap may come
    // back in another size than the one asked for.
    const QImage image = icon.pixmap(QSize(16, 16)).toImage();
    if (image.isNull()) return false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // One pixel that is not fully transparent is enough. An image that exists but is blank
            // falls through to false, which a check of isNull() alone would miss.
            if (qAlpha(image.pixel(x, y)) > 0) return true;
        }
    }
    return false;
}

TEST(ImageLijstTest, EveryEntryRendersAndUnknownNamesGiveNoIcon) {
    for (const char* name :
         {"logout-sketch", "documents-symbol", "open-folder-outline", "bewerk", "search",
          "save-disk", "cogwheel-hand-drawn-outline", "notebook-hand-drawn-interface-tool",
          "files-symbol-of-double-paper-sheet", "pencil-with-stripes", "folder", "logo-left",
          "logo-right", "gleanor"}) {
        // EXPECT lets the loop go on after a failure, so one run reports each entry that does not
        // render, with its name.
        EXPECT_TRUE(Renders(ImageLijst(QString::fromLatin1(name)))) << name;
    }
    // Asks for a null icon, which is stricter than Renders() being false: an icon that exists but
    // draws nothing would fail here.
    EXPECT_TRUE(ImageLijst(QStringLiteral("no-such-entry")).isNull());
}

TEST_F(GuiTest, MenuBarItemsTextsIconsAndStates) {
    TformGleanor& w = Start();
    const QList<QAction*> top = ui.mbCorrector->actions();
    // Must be an ASSERT: the lines below index top[0] to top[4], and a shorter list would be read
    // past its end.
    ASSERT_EQ(top.size(), 5);
    EXPECT_EQ(top[0], ui.miExit);
    EXPECT_EQ(top[1], ui.miLabels);
    EXPECT_EQ(top[2], ui.miSearchLabel);
    EXPECT_EQ(top[3], ui.miSave);
    EXPECT_EQ(top[4]->objectName(), "miCheckLabels");
    struct Item {
        QAction* action;
        const char* text;
        bool enabled;
    };
    // Covers the items of the bar and the two inside the "Label files" menu. "Save results" is the
    // one expected to start disabled, yet its icon must render like the others.
    for (const Item& item : {Item{ui.miExit, "Exit", true}, Item{ui.miLabels, "Label files", true},
                             Item{ui.miSelectLabelsFiles, "Select Labels files directories", true},
                             Item{ui.miOpenAvialable, "Open available label file", true},
                             Item{ui.miSearchLabel, "Search for label", true},
                             Item{ui.miSave, "Save results", false}}) {
        EXPECT_EQ(item.action->text(), item.text);
        EXPECT_EQ(item.action->isEnabled(), item.enabled) << item.text;
        EXPECT_TRUE(Renders(item.action->icon())) << item.text;
    }
    const QList<QAction*> labelItems = ui.miLabels->menu()->actions();
    // Compares the whole list, so the order counts, and an added entry or separator, which is an
    // action too, fails the test.
    EXPECT_EQ(labelItems, (QList<QAction*>{ui.miSelectLabelsFiles, ui.miOpenAvialable}));
    EXPECT_EQ(ui.mbCorrector->height(), 24);
}

TEST_F(GuiTest, TabsInOrderWithTheirIcons) {
    TformGleanor& w = Start();
    const QStringList texts{"Settings", "Labeled files", "Available Labels", "Files with the label",
                            "Checks",   "Rommel",        "Overview"};
    // Runs parallel to texts: entry i of both describes tab i. Two pages are looked up by object
    // name; if one is not found its entry is null, and the comparison with the real page fails.
    const QList<QWidget*> tabs{ui.tiSettings,
                               ui.tiLabelfiles,
                               ui.tibeschikbareLabelsVolledig,
                               ui.tiFilesMetLabel,
                               w.findChild<QWidget*>(QStringLiteral("tiChecks")),
                               ui.tiRommel,
                               w.findChild<QWidget*>(QStringLiteral("tiOverview"))};
    ASSERT_EQ(ui.tcData->count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ui.tcData->widget(i), tabs[i]);
        EXPECT_EQ(ui.tcData->tabText(i), texts[i]);
        // Tab 5, "Rommel", must have no icon that draws, and the other six must have one. Giving
        // it an icon fails the test just as losing one elsewhere does.
        EXPECT_EQ(Renders(ui.tcData->tabIcon(i)), i != 5) << S(texts[i]);
    }
}

TEST_F(GuiTest, GridColumnsAndDesignedWidths) {
    TformGleanor& w = Start();
    struct Grid {
        QTableView* view;
        QStringList headers;
        std::vector<int> widths;  // 0: the view's default width
    };
    // Each list of widths needs as many entries as its headers, here 6 and 8, since the loop below
    // indexes both with the same column number and widths is not checked for its length.
    for (const Grid& g : {Grid{ui.sgZoekResultaten,
                               {"#", "Status", "Modified", "Name", "Description", "Proposer"},
                               {25, 79, 95, 183, 663, 0}},
                          Grid{ui.sgFilesMetLabel,
                               {"#", "Filename", "Label", "Start row", "End row", "Start time",
                                "End time", "Resulting text"},
                               {25, 359, 135, 63, 68, 122, 127, 802}}}) {
        QHeaderView* header = g.view->horizontalHeader();
        ASSERT_EQ(g.view->model()->columnCount(), g.headers.size());
        for (int c = 0; c < g.headers.size(); ++c) {
            EXPECT_EQ(g.view->model()->headerData(c, Qt::Horizontal).toString(), g.headers[c]);
            // For "Name" the value is 183 and is compared as it stands; for "Proposer" it is 0, so
            // the column must have the header's default section size instead.
            const int width = g.widths[static_cast<std::size_t>(c)];
            EXPECT_EQ(header->sectionSize(c), width > 0 ? width : header->defaultSectionSize())
                << S(g.headers[c]);
        }
        // Fixed rows together with no word wrap keep a long text on one line instead of making its
        // row taller.
        EXPECT_EQ(g.view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        EXPECT_FALSE(g.view->wordWrap());
    }
}

TEST_F(GuiTest, SettingsTabControls) {
    TformGleanor& w = Start();
    EXPECT_EQ(ui.gbSettings->title(), "Directories and Files");
    EXPECT_EQ(ui.gbSettings->height(), 457);
    EXPECT_EQ(ui.Label16->text(), "Title of the program");
    EXPECT_TRUE(ui.Label16->font().bold());
    EXPECT_EQ(ui.Label15->text(), "Description");
    EXPECT_TRUE(ui.Label15->font().bold());
    EXPECT_TRUE(ui.edTitel->isEnabled());
    EXPECT_TRUE(ui.edDescription->isEnabled());
    struct Button {
        QToolButton* button;
        const char* text;
    };
    for (const Button& b :
         {Button{ui.btOpenLeesDir, "Select the \"Default Read directory\""},
          Button{ui.btOpenSchrijfDir, "Select the \"Default Write directory\""},
          Button{ui.btSelecteerBeschikbareLabels, "Select the General Available Lable-file"}}) {
        EXPECT_EQ(b.button->text(), b.text);
        EXPECT_TRUE(b.button->font().bold()) << b.text;
        EXPECT_TRUE(b.button->autoRaise()) << b.text;
        EXPECT_TRUE(Renders(b.button->icon())) << b.text;
    }
    for (QLineEdit* field : {ui.edLeesDir, ui.edSchrijfDir, ui.edAvailableLabels}) {
        EXPECT_FALSE(field->isEnabled());
        EXPECT_EQ(field->toolTip(),
                  "Dit is de standaard map waar het Excel-bestand met de fokaanvragen ligt "
                  "opgeslagen");
    }
    EXPECT_TRUE(ui.edSchrijfDir->isReadOnly());
    for (QLabel* icon : {ui.imLeesDir, ui.imAV, ui.imALabel}) {
        EXPECT_EQ(icon->size(), QSize(16, 16));
        // Checked besides the size, because a label can keep its 16 by 16 pixels with no picture
        // in it.
        EXPECT_FALSE(icon->pixmap().isNull());
    }
    EXPECT_EQ(ui.btSlaInstellingenOp->text(), "Save these settings");
    EXPECT_EQ(ui.btSlaInstellingenOp->size(), QSize(141, 25));
    EXPECT_TRUE(ui.btSlaInstellingenOp->icon().isNull());
    EXPECT_EQ(ui.laFooter5->height(), 25);
}

TEST_F(GuiTest, HeaderSearchBoxAndFooter) {
    TformGleanor& w = Start();
    EXPECT_EQ(ui.HeaderLabel->text(), "Gleanor v1.5");
    EXPECT_EQ(ui.HeaderLabel->font().pointSize(), 20);
    EXPECT_EQ(ui.ToolBar1->height(), 48);
    for (QLabel* logo : {ui.Image4, ui.Image3}) {
        EXPECT_EQ(logo->size(), QSize(81, 48));
        EXPECT_FALSE(logo->pixmap().isNull());
    }
    const QColor gold(QStringLiteral("gold"));
    // Reads the colour from the palette's Window role, not from drawn pixels.
    EXPECT_EQ(ui.reHader->palette().color(QPalette::Window), gold);
    EXPECT_EQ(ui.reFooter->palette().color(QPalette::Window), gold);
    EXPECT_EQ(ui.Footer->height(), 76);

    EXPECT_EQ(ui.gbSearch->title(), "Search box");
    EXPECT_EQ(ui.gbSearch->width(), 197);
    EXPECT_EQ(ui.Label2->text(), "Search in all the files for:");
    EXPECT_EQ(ui.laZoekOp->text(), "Search word");
    EXPECT_TRUE(ui.laZoekOp->font().bold());
    EXPECT_EQ(ui.btZoekLabels->text(), "Search for files with this label");
    EXPECT_TRUE(Renders(ui.btZoekLabels->icon()));
    EXPECT_TRUE(ui.Text1->font().italic());
    EXPECT_EQ(ui.Text1->height(), 101);
    EXPECT_EQ(ui.cbDoAll->text(), "Do All labels");
    EXPECT_FALSE(ui.cbDoAll->isChecked());
    EXPECT_EQ(ui.laAantalGevondenFiles->text(), "Nothing found");
    EXPECT_EQ(ui.laAantalGevondenItems->text(), "Nothing found");
    EXPECT_EQ(ui.gbLabelFiles->title(), "All Label Files found");

    // Descriptions and patterns alternate between the bars, and the comparison is exact: the order
    // of the pairs and the case, "XML-file" here and "xml-file" below, both count.
    EXPECT_EQ(w.OpenDialoog.Filter, "XML-file|*.xml|Text-file|*.txt|All files|*.*");
    EXPECT_EQ(w.SaveDialoog.Filter, "xml-file|*.xml|srt-file|*.srt|txt-file|*.txt|All files|*.*");
}

// Folders of 4,096 characters in the footer bar and on the Settings tab: each label shows what
// fits, cut in the middle, with the whole path as its tooltip, and the window keeps the width
// that its layout and the screen give it.
TEST_F(GuiTest, LongPathsInTheFootersAreCutAndNeverWidenTheWindow) {
    // "/folder" has 7 characters, so the loop stops at exactly 584 × 7 = 4088; the 8 of "/theend/"
    // bring it to 4096.
    std::string leesdir;
    while (leesdir.size() < 4088) leesdir += "/folder";
    leesdir += "/theend/";
    ASSERT_EQ(leesdir.size(), 4096u);
    const std::string catalogue = leesdir + "cat.xml";
    WriteSettings(leesdir, "<files use=\"0\"><fn_results/><fn_availablelabels>" + catalogue +
                               "</fn_availablelabels></files>");
    // Started only after the settings are written, so that the window comes up with the long
    // paths.
    TformGleanor& w = Start();
    w.show();
    // Lets the pending show and layout events run; widths measured before that need not be the
    // final ones.
    QCoreApplication::processEvents();

    // The expected width is worked out from the primary screen, so the test holds on screens of
    // different sizes.
    const int width = InitialWindowGeometry(InitialWindowWidth(PrimaryScreenLogicalWidth()),
                                            w.height(), PrimaryScreenAvailableArea(), 40)
                          .width();
    EXPECT_EQ(w.width(), width);
    // A label that demanded room for its whole text would push this minimum beyond the window's
    // width.
    EXPECT_LE(w.minimumSizeHint().width(), width);
    for (const auto& [label, text] :
         {std::pair{ui.laFooter1, leesdir}, std::pair{ui.laFooter3, catalogue}}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(S(label->text()), text);
        EXPECT_EQ(S(label->toolTip()), text);
        EXPECT_LE(label->width(), width);
        // text() still holds the full path; ShownText() gives the cut one. The cast is not checked
        // at run time, so both footers must really be TElidedLabel objects.
        const QString shown = static_cast<const TElidedLabel*>(label)->ShownText();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/folder/folder"))) << S(shown);
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << S(shown);
        // The last 12 characters are "lder/theend/" for the folder and "eend/cat.xml" for the
        // catalogue. With the start and the ellipsis checked above, this shows that the cut is in
        // the middle.
        EXPECT_TRUE(shown.endsWith(Q(text.substr(text.size() - 12)))) << S(shown);
        // Measured in the label's own font against the contents rectangle, which leaves out frame
        // and margins.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    }
}

}  // namespace
}  // namespace gleanor::test
