#pragma once
// The "Overview" tab: the line with the totals, the chart beside the table with its filter, and
// "Save overview". It only shows an overview and tells the window what the user clicked; the
// window's handlers do the work.

#include <QWidget>
#include <memory>

#include "core/Overview.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace gleanor {

class TOverviewChartView;
class TOverviewModel;

class TOverviewTab : public QWidget {
    Q_OBJECT
public:
    explicit TOverviewTab(QWidget* parent = nullptr);
    ~TOverviewTab() override;

    // Shows `overview` (null: none yet, with a line that says how to get one).
    void SetOverview(std::shared_ptr<const TOverview> overview);
    const std::shared_ptr<const TOverview>& Overview() const;

    QLabel* laOverview;        // the totals
    QLabel* laOverviewLegend;  // what the bar colours mean
    TOverviewChartView* chOverview;
    QLineEdit* edOverviewFilter;
    QTableView* sgOverview;
    QPushButton* btSaveOverview;
    TOverviewModel* Model() const { return model_; }

signals:
    // A bar or a row was clicked: its label's name.
    void labelClicked(const QString& label);

private:
    TOverviewModel* model_;
};

}  // namespace gleanor
