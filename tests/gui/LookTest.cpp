// What the window looks like where it must be readable: the hovered menu item, the disabled path
// fields, cells cut off, a cell of megabytes, and the log as it grows.

#include <QCoreApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QTextBlock>
#include <QTextDocument>
#include <cmath>

#include "app/ElidedTipDelegate.h"
#include "app/MenuBarStyle.h"
#include "app/StringGridModel.h"
#include "gui/GuiFixture.h"

namespace gleanor::test {
namespace {

// The contrast ratio of two colours as the accessibility guidelines define it (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(GuiTest, TheHoveredMenuItemKeepsItsTextReadable) {
    Start();
    TMenuBarStyle style;
    QMenuBar bar;
    bar.setNativeMenuBar(false);
    bar.setStyle(&style);
    QAction* action = bar.addAction(ui.miSearchLabel->icon(), QStringLiteral("Search for label"));
    bar.resize(300, 24);
    QStyleOptionMenuItem option;
    option.initFrom(&bar);
    option.rect = bar.actionGeometry(action);
    option.text = action->text();
    option.icon = action->icon();
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.state |= QStyle::State_Selected | QStyle::State_Enabled;
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(bar.palette().color(QPalette::Window));
    QPainter painter(&image);
    style.drawControl(QStyle::CE_MenuBarItem, &option, &painter, &bar);
    painter.end();

    // The text is right of the icon; its most distinct pixel against the hover background.
    const QRect text = option.rect.adjusted(TMenuBarStyle::kIconSize + 8, 2, -2, -2);
    const QColor background = image.pixelColor(option.rect.right() - 1, option.rect.top() + 2);
    double best = 1;
    for (int y = text.top(); y <= text.bottom(); ++y) {
        for (int x = text.left(); x <= text.right(); ++x) {
            best = std::max(best, Contrast(image.pixelColor(x, y), background));
        }
    }
    EXPECT_GE(best, 4.5);
}

TEST_F(GuiTest, TheDisabledPathFieldsAreReadable) {
    Start();
    for (QLineEdit* field : {ui.edLeesDir, ui.edSchrijfDir, ui.edAvailableLabels}) {
        ASSERT_FALSE(field->isEnabled());
        const QPalette& palette = field->palette();
        EXPECT_GE(Contrast(palette.color(QPalette::Disabled, QPalette::Text),
                           palette.color(QPalette::Disabled, QPalette::Base)),
                  4.5)
            << field->objectName().toStdString();
    }
}

// At a fractional display scale a panel at an odd position must keep all four sides of its frame
// (drawn by the style, the left or the top line vanished at 1.5).
TEST_F(GuiTest, TheSavePanelKeepsItsFrameAtFractionalScales) {
    TformGleanor& w = Start();
    w.resize(1000, 700);
    ui.tcData->setCurrentWidget(ui.tiSettings);
    w.show();
    const QRect panel(ui.Panel7->mapTo(ui.gbSettings, QPoint(0, 0)), ui.Panel7->size());
    for (const double scale : {1.0, 1.25, 1.5}) {
        // Moved by one pixel too, so that each side falls once between device pixels.
        for (const int shift : {0, 1}) {
            SCOPED_TRACE(std::to_string(scale) + " +" + std::to_string(shift));
            QImage image(ui.gbSettings->size() * scale + QSize(4, 4), QImage::Format_ARGB32);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::white);
            ui.gbSettings->render(&image, QPoint(shift, shift));
            const QRectF r = QRectF(panel.translated(shift, shift));
            const QColor inside =
                image.pixelColor(int((r.right() - 4) * scale), int((r.top() + 4) * scale));
            // Whether a pixel within one device pixel of the line (x or y fixed) differs from the
            // panel's inside.
            const auto drawn = [&](double x0, double y0, bool vertical) {
                for (int d = -1; d <= 1; ++d) {
                    const int x = int(x0 * scale) + (vertical ? d : 0);
                    const int y = int(y0 * scale) + (vertical ? 0 : d);
                    if (image.pixelColor(x, y) != inside) return true;
                }
                return false;
            };
            const double midX = r.left() + r.width() * 0.75;
            const double midY = r.top() + r.height() / 2;
            EXPECT_TRUE(drawn(r.left(), midY, true)) << "left";
            EXPECT_TRUE(drawn(r.left() + r.width() - 0.5, midY, true)) << "right";
            EXPECT_TRUE(drawn(midX, r.top(), false)) << "top";
            EXPECT_TRUE(drawn(midX, r.top() + r.height() - 0.5, false)) << "bottom";
        }
    }
}

class CellTest : public GuiTest {
protected:
    // A window whose results grid holds one row with these values.
    TformGleanor& WithRow(const std::string& eindrij, const std::string& tekst) {
        TformGleanor& w = Start();
        work.Write("r/a_labels.xml", "<mijnlabels><mijnlabel startrij=\"1\" eindrij=\"" + eindrij +
                                         "\" starttijd=\"1\" eindtijd=\"1\"><naam></naam><tekst>" +
                                         tekst + "</tekst></mijnlabel></mijnlabels>");
        dialogs.Confirm(Kind::Folder, Q(work.PathOf("r")));
        ui.miSelectLabelsFiles->trigger();
        WaitIdle();
        ui.btZoekLabels->click();
        WaitIdle();
        return w;
    }
};

TEST_F(CellTest, ACellCutOffShowsItsWholeTextAsATooltip) {
    TformGleanor& w = WithRow("1234567890", "short");
    w.show();
    QTableView* grid = ui.sgFilesMetLabel;
    auto* delegate = qobject_cast<TElidedTipDelegate*>(grid->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const auto option = [&](const QModelIndex& index) {
        QStyleOptionViewItem item;
        item.initFrom(grid->viewport());
        item.rect = grid->visualRect(index);
        item.widget = grid;
        item.font = grid->font();
        item.fontMetrics = grid->fontMetrics();
        return item;
    };
    const QModelIndex endRow = grid->model()->index(0, 4);  // 68 pixels wide
    EXPECT_TRUE(delegate->IsElided(option(endRow), endRow));
    EXPECT_EQ(endRow.data(Qt::ToolTipRole).toString(), "1234567890");
    const QModelIndex text = grid->model()->index(0, 7);
    EXPECT_FALSE(delegate->IsElided(option(text), text));
}

TEST_F(CellTest, AHugeCellIsShownInPartAndKeptWhole) {
    const std::string huge(10 << 20, 'x');
    TformGleanor& w = WithRow("1", huge);
    const QModelIndex cell = ui.sgFilesMetLabel->model()->index(0, 7);
    const QString shown = cell.data().toString();
    EXPECT_EQ(shown.size(), TGridModel::kShownChars + 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), shown);
    EXPECT_EQ(w.Session().Results().Cell(7, 0).size(), huge.size());
}

TEST_F(GuiTest, TheLogGrowsAtItsEndAndFollowsItUnlessScrolledUp) {
    TformGleanor& w = Start();
    for (int i = 0; i < 60; ++i)
        work.Write("r/f" + std::to_string(100 + i) + "_labels.xml", "<mijnlabels/>");
    dialogs.Confirm(Kind::Folder, Q(work.PathOf("r")));
    ui.miSelectLabelsFiles->trigger();
    WaitIdle();
    w.resize(900, 600);
    w.show();
    ui.tcData->setCurrentWidget(ui.tiRommel);
    QScrollBar* bar = ui.meRommel->verticalScrollBar();

    ui.btZoekLabels->click();
    WaitIdle();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // What is shown is added to, not rebuilt: the first line keeps what was set on it.
    ui.meRommel->document()->firstBlock().setUserState(7);

    bar->setValue(0);  // the user scrolls up to read
    ui.btZoekLabels->click();
    WaitIdle();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(ui.meRommel->document()->blockCount(), 120);
    EXPECT_EQ(ui.meRommel->document()->firstBlock().userState(), 7);

    bar->setValue(bar->maximum());
    ui.btZoekLabels->click();
    WaitIdle();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(ui.meRommel->document()->lastBlock().text(), Q(work.PathOf("r/f159_labels.xml")));
}

// A search over thousands of files logs a line for each: "Rommel" takes them a slice at a time,
// in turns of the event loop, so that showing them does not hold the window; all of them, in
// order, once the window is idle.
TEST_F(GuiTest, ALongLogIsShownInSlices) {
    TformGleanor& w = Start();
    constexpr int kFiles = 2100;
    for (int i = 0; i < kFiles; ++i) {
        work.Write("r/f" + std::to_string(10000 + i) + "_labels.xml", "<mijnlabels/>");
    }
    dialogs.Confirm(Kind::Folder, Q(work.PathOf("r")));
    ui.miSelectLabelsFiles->trigger();
    WaitIdle();
    std::vector<int> counts{ui.meRommel->document()->blockCount()};
    QObject::connect(ui.meRommel->document(), &QTextDocument::blockCountChanged,
                     [&](int count) { counts.push_back(count); });

    ui.btZoekLabels->click();
    WaitIdle();
    for (int turn = 0; turn < 10 && counts.back() < kFiles; ++turn) {
        QCoreApplication::processEvents();
    }

    ASSERT_EQ(counts.back(), kFiles);
    for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_LE(counts[i] - counts[i - 1], 2000);
    std::string all;
    for (const std::string& line : w.Session().Log().Items()) {
        all += (all.empty() ? "" : "\n") + line;
    }
    EXPECT_EQ(S(ui.meRommel->toPlainText()), all);
}

}  // namespace
}  // namespace gleanor::test
