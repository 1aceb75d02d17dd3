/*
 * Draws a scrollable list of horizontal bars, one row per label with its name, bar and hit count,
 * and reports clicks on them. The chart object works out the rows in content coordinates; this
 * view adds the scroll offset to go from a mouse position to a row and subtracts it to paint. Each
 * bar refers to its label by index into the overview held here, so chart and overview must be
 * replaced together.
 */
#include "app/OverviewChartView.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace gleanor {

const QColor TOverviewChartView::kCatalogueColour(0x3A, 0x6E, 0xA5);
const QColor TOverviewChartView::kNotInCatalogueColour(0xE0, 0x8A, 0x1E);

namespace {

constexpr int kCountWidth = 70;  // right of the longest bar, for its count

}  // namespace

TOverviewChartView::TOverviewChartView(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(TOverviewChart::kBarPitch);
    viewport()->setCursor(Qt::PointingHandCursor);
}

void TOverviewChartView::SetOverview(std::shared_ptr<const TOverview> overview) {
    // The parameter is empty after this move, so the chart is given the member's pointer, which
    // the view keeps alive.
    overview_ = std::move(overview);
    chart_.SetOverview(overview_.get());
    verticalScrollBar()->setValue(0);
    UpdateScrollBar();
    viewport()->update();
}

QSize TOverviewChartView::sizeHint() const { return QSize(480, 300); }

void TOverviewChartView::UpdateScrollBar() {
    const int visible = viewport()->height();
    verticalScrollBar()->setPageStep(visible);
    // Content 1000 high in a viewport of 300 scrolls from 0 to 700; content that fits gives the
    // range 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, chart_.ContentHeight() - visible));
}

void TOverviewChartView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
}

// Only the height counts, so the name and count columns hit the bar too: y 40 scrolled by 100
// looks up 140. A negative result means no bar.
int TOverviewChartView::BarAtPoint(const QPoint& point) const {
    return chart_.BarAt(point.y() + verticalScrollBar()->value());
}

void TOverviewChartView::mousePressEvent(QMouseEvent* event) {
    const int bar = BarAtPoint(event->position().toPoint());
    if (bar < 0 || !overview_) return;
    emit labelClicked(QString::fromStdString(
        overview_->labels[chart_.Bars()[static_cast<std::size_t>(bar)].label].name));
}

void TOverviewChartView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    if (!overview_) return;
    const int offset = verticalScrollBar()->value();
    const int height = viewport()->height();
    // Never below 10 pixels, so a very narrow view still leaves the bars a positive length to
    // scale to.
    const int barRoom = std::max(10, viewport()->width() - kNameWidth - kCountWidth);
    const QFontMetrics metrics(font());
    const auto& bars = chart_.Bars();
    // Only the bars in sight.
    const int first = std::max(0, (offset - TOverviewChart::kMargin) / TOverviewChart::kBarPitch);
    for (std::size_t i = static_cast<std::size_t>(first); i < bars.size(); ++i) {
        const int top = TOverviewChart::BarTop(i) - offset;
        // Rows follow each other downward, so the first one starting below the viewport ends the
        // painting.
        if (top > height) break;
        const TChartBar& bar = bars[i];
        const QRect name(4, top, kNameWidth - 10, TOverviewChart::kBarHeight);
        painter.setPen(palette().text().color());
        painter.drawText(
            name, Qt::AlignVCenter | Qt::AlignRight,
            metrics.elidedText(QString::fromStdString(overview_->labels[bar.label].name),
                               Qt::ElideRight, name.width()));
        const int length = chart_.BarLength(i, barRoom);
        painter.fillRect(QRect(kNameWidth, top, length, TOverviewChart::kBarHeight),
                         bar.inCatalogue ? kCatalogueColour : kNotInCatalogueColour);
        painter.drawText(
            QRect(kNameWidth + length + 6, top, kCountWidth, TOverviewChart::kBarHeight),
            Qt::AlignVCenter | Qt::AlignLeft, QString::number(bar.hits));
    }
}

}  // namespace gleanor
