// The window's layout: texts, icons, states and sizes of its controls.

#include <QAction>
#include <QCheckBox>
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

#include "app/ImageLijst.h"
#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

// True when the icon draws something: the SVG was found and rendered.
bool Renders(const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(16, 16)).toImage();
    if (image.isNull()) return false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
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
        EXPECT_TRUE(Renders(ImageLijst(QString::fromLatin1(name)))) << name;
    }
    EXPECT_TRUE(ImageLijst(QStringLiteral("no-such-entry")).isNull());
}

TEST_F(GuiTest, MenuBarItemsTextsIconsAndStates) {
    TformGleanor& w = Start();
    const QList<QAction*> top = w.mbCorrector->actions();
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[0], w.miExit);
    EXPECT_EQ(top[1], w.miLabels);
    EXPECT_EQ(top[2], w.miSearchLabel);
    EXPECT_EQ(top[3], w.miSave);
    struct Item {
        QAction* action;
        const char* text;
        bool enabled;
    };
    for (const Item& item :
         {Item{w.miExit, "Exit", true}, Item{w.miLabels, "Label files", true},
          Item{w.miSelectLabelsFiles, "Select Labels files directories", true},
          Item{w.miOpenAvialable, "Open available label file", true},
          Item{w.miSearchLabel, "Search for label", true}, Item{w.miSave, "Save results", false}}) {
        EXPECT_EQ(item.action->text(), item.text);
        EXPECT_EQ(item.action->isEnabled(), item.enabled) << item.text;
        EXPECT_TRUE(Renders(item.action->icon())) << item.text;
    }
    EXPECT_EQ(w.miLabels->menu()->actions(),
              (QList<QAction*>{w.miSelectLabelsFiles, w.miOpenAvialable}));
    EXPECT_EQ(w.mbCorrector->height(), 24);
}

TEST_F(GuiTest, TabsInOrderWithTheirIcons) {
    TformGleanor& w = Start();
    const QStringList texts{"Settings", "Labeled files", "Available Labels", "Files with the label",
                            "Rommel"};
    const QList<QWidget*> tabs{w.tiSettings, w.tiLabelfiles, w.tibeschikbareLabelsVolledig,
                               w.tiFilesMetLabel, w.tiRommel};
    ASSERT_EQ(w.tcData->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.tcData->widget(i), tabs[i]);
        EXPECT_EQ(w.tcData->tabText(i), texts[i]);
        EXPECT_EQ(Renders(w.tcData->tabIcon(i)), i != 4) << S(texts[i]);
    }
}

TEST_F(GuiTest, GridColumnsAndDesignedWidths) {
    TformGleanor& w = Start();
    struct Grid {
        QTableView* view;
        QStringList headers;
        std::vector<int> widths;  // 0: the view's default width
    };
    for (const Grid& g : {Grid{w.sgZoekResultaten,
                               {"#", "Status", "Modified", "Name", "Description", "Proposer"},
                               {25, 79, 95, 183, 663, 0}},
                          Grid{w.sgFilesMetLabel,
                               {"#", "Filename", "Label", "Start row", "End row", "Start time",
                                "End time", "Resulting text"},
                               {25, 359, 135, 63, 68, 122, 127, 802}}}) {
        QHeaderView* header = g.view->horizontalHeader();
        ASSERT_EQ(g.view->model()->columnCount(), g.headers.size());
        for (int c = 0; c < g.headers.size(); ++c) {
            EXPECT_EQ(g.view->model()->headerData(c, Qt::Horizontal).toString(), g.headers[c]);
            const int width = g.widths[static_cast<std::size_t>(c)];
            EXPECT_EQ(header->sectionSize(c), width > 0 ? width : header->defaultSectionSize())
                << S(g.headers[c]);
        }
        EXPECT_EQ(g.view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        EXPECT_FALSE(g.view->wordWrap());
    }
}

TEST_F(GuiTest, SettingsTabControls) {
    TformGleanor& w = Start();
    EXPECT_EQ(w.gbSettings->title(), "Directories and Files");
    EXPECT_EQ(w.gbSettings->height(), 457);
    EXPECT_EQ(w.Label16->text(), "Title of the program");
    EXPECT_TRUE(w.Label16->font().bold());
    EXPECT_EQ(w.Label15->text(), "Description");
    EXPECT_TRUE(w.Label15->font().bold());
    EXPECT_TRUE(w.edTitel->isEnabled());
    EXPECT_TRUE(w.edDescription->isEnabled());
    struct Button {
        QToolButton* button;
        const char* text;
    };
    for (const Button& b :
         {Button{w.btOpenLeesDir, "Select the \"Default Read directory\""},
          Button{w.btOpenSchrijfDir, "Select the \"Default Write directory\""},
          Button{w.btSelecteerBeschikbareLabels, "Select the General Available Lable-file"}}) {
        EXPECT_EQ(b.button->text(), b.text);
        EXPECT_TRUE(b.button->font().bold()) << b.text;
        EXPECT_TRUE(b.button->autoRaise()) << b.text;
        EXPECT_TRUE(Renders(b.button->icon())) << b.text;
    }
    for (QLineEdit* field : {w.edLeesDir, w.edSchrijfDir, w.edAvailableLabels}) {
        EXPECT_FALSE(field->isEnabled());
        EXPECT_EQ(field->toolTip(),
                  "Dit is de standaard map waar het Excel-bestand met de fokaanvragen ligt "
                  "opgeslagen");
    }
    EXPECT_TRUE(w.edSchrijfDir->isReadOnly());
    for (QLabel* icon : {w.imLeesDir, w.imAV, w.imALabel}) {
        EXPECT_EQ(icon->size(), QSize(16, 16));
        EXPECT_FALSE(icon->pixmap().isNull());
    }
    EXPECT_EQ(w.btSlaInstellingenOp->text(), "Save these settings");
    EXPECT_EQ(w.btSlaInstellingenOp->size(), QSize(141, 25));
    EXPECT_TRUE(w.btSlaInstellingenOp->icon().isNull());
    EXPECT_EQ(w.laFooter5->height(), 25);
}

TEST_F(GuiTest, HeaderSearchBoxAndFooter) {
    TformGleanor& w = Start();
    EXPECT_EQ(w.HeaderLabel->text(), "Gleanor v1.5");
    EXPECT_EQ(w.HeaderLabel->font().pointSize(), 20);
    EXPECT_EQ(w.ToolBar1->height(), 48);
    for (QLabel* logo : {w.Image4, w.Image3}) {
        EXPECT_EQ(logo->size(), QSize(81, 48));
        EXPECT_FALSE(logo->pixmap().isNull());
    }
    const QColor gold(QStringLiteral("gold"));
    EXPECT_EQ(w.reHader->palette().color(QPalette::Window), gold);
    EXPECT_EQ(w.reFooter->palette().color(QPalette::Window), gold);
    EXPECT_EQ(w.Footer->height(), 76);

    EXPECT_EQ(w.gbSearch->title(), "Search box");
    EXPECT_EQ(w.gbSearch->width(), 197);
    EXPECT_EQ(w.Label2->text(), "Search in all the files for:");
    EXPECT_EQ(w.laZoekOp->text(), "Search word");
    EXPECT_TRUE(w.laZoekOp->font().bold());
    EXPECT_EQ(w.btZoekLabels->text(), "Search for files with this label");
    EXPECT_TRUE(Renders(w.btZoekLabels->icon()));
    EXPECT_TRUE(w.Text1->font().italic());
    EXPECT_EQ(w.Text1->height(), 101);
    EXPECT_EQ(w.cbDoAll->text(), "Do All labels");
    EXPECT_FALSE(w.cbDoAll->isChecked());
    EXPECT_EQ(w.laAantalGevondenFiles->text(), "Nothing found");
    EXPECT_EQ(w.laAantalGevondenItems->text(), "Nothing found");
    EXPECT_EQ(w.gbLabelFiles->title(), "All Label Files found");

    EXPECT_EQ(w.OpenDialoog.Filter, "XML-file|*.xml|Text-file|*.txt|All files|*.*");
    EXPECT_EQ(w.SaveDialoog.Filter, "xml-file|*.xml|srt-file|*.srt|txt-file|*.txt|All files|*.*");
}

}  // namespace
}  // namespace gleanor::test
