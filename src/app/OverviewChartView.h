#pragma once
// The overview's chart: hits per label as horizontal bars, longest first, painted here rather
// than with Qt Charts (which would add a library and lays out hundreds of bars poorly). Only the
// bars in sight are painted, so that hundreds of labels scroll smoothly.

#include <QAbstractScrollArea>
#include <QColor>
#include <memory>
#include <string>

#include "core/OverviewView.h"

namespace gleanor {

class TOverviewChartView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Bars of labels the catalogue lists, and of those it does not.
    static const QColor kCatalogueColour;
    static const QColor kNotInCatalogueColour;
    // The room for the names left of the bars.
    static constexpr int kNameWidth = 170;

    explicit TOverviewChartView(QWidget* parent = nullptr);

    // Shows the bars of `overview` (null for none).
    void SetOverview(std::shared_ptr<const TOverview> overview);
    const TOverviewChart& Chart() const { return chart_; }
    // The bar at `point` of the viewport, or -1.
    int BarAtPoint(const QPoint& point) const;

    QSize sizeHint() const override;

signals:
    // A bar was clicked: its label's name.
    void labelClicked(const QString& label);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void UpdateScrollBar();

    std::shared_ptr<const TOverview> overview_;
    TOverviewChart chart_;
};

}  // namespace gleanor
