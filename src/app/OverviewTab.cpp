/*
 * Builds the overview page and keeps its parts on the same data. SetOverview hands one shared
 * overview to the summary line, the chart and the table model, and Overview() reads it back from
 * the model, so the tab holds no pointer of its own. Typing in the filter goes straight to the
 * model and narrows the table but not the chart. Clicks on a bar or a row both leave as
 * labelClicked with the label's name.
 */
#include "app/OverviewTab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "app/OverviewChartView.h"
#include "app/OverviewModel.h"
#include "core/OverviewFiles.h"

namespace gleanor {

namespace {

// Shown both at construction and whenever SetOverview is given null.
const char* const kNoOverview =
    "No overview yet: \"Check labels\" (F7) reads every labelled file once and fills this tab.";

}  // namespace

TOverviewTab::TOverviewTab(QWidget* parent) : QWidget(parent), model_(new TOverviewModel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);

    auto* top = new QHBoxLayout;
    laOverview = new QLabel(QString::fromUtf8(kNoOverview), this);
    // Plain text keeps any markup-like characters of the summary literal.
    laOverview->setTextFormat(Qt::PlainText);
    // Ignoring the width hint keeps a long summary from forcing a minimum width on the window.
    laOverview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btSaveOverview = new QPushButton(QStringLiteral("Save overview"), this);
    btSaveOverview->setEnabled(false);
    top->addWidget(laOverview, 1);
    top->addWidget(btSaveOverview);
    layout->addLayout(top);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* chartSide = new QWidget(splitter);
    auto* chartLayout = new QVBoxLayout(chartSide);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    laOverviewLegend = new QLabel(chartSide);
    laOverviewLegend->setTextFormat(Qt::RichText);
    // QColor::name() gives "#rrggbb", which the style attribute accepts, so the legend takes its
    // colours from the chart's own constants.
    laOverviewLegend->setText(
        QStringLiteral("Hits per label: <span style=\"color:%1\">&#9632;</span> in catalogue "
                       "&nbsp; <span style=\"color:%2\">&#9632;</span> not in catalogue")
            .arg(TOverviewChartView::kCatalogueColour.name(),
                 TOverviewChartView::kNotInCatalogueColour.name()));
    chOverview = new TOverviewChartView(chartSide);
    chartLayout->addWidget(laOverviewLegend);
    chartLayout->addWidget(chOverview, 1);

    auto* tableSide = new QWidget(splitter);
    auto* tableLayout = new QVBoxLayout(tableSide);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    edOverviewFilter = new QLineEdit(tableSide);
    edOverviewFilter->setPlaceholderText(QStringLiteral("Filter labels"));
    edOverviewFilter->setClearButtonEnabled(true);
    edOverviewFilter->setToolTip(
        QStringLiteral("Shows the labels whose name or catalogue status holds this text"));
    sgOverview = new QTableView(tableSide);
    // The model goes in before sorting is switched on, since the view sorts by calling the model's
    // sort(). No proxy stands between them, so a row of the view is a row of the model.
    sgOverview->setModel(model_);
    sgOverview->setSortingEnabled(true);
    // Sets the header's sort arrow and the model's order together, so that they agree from the
    // start.
    sgOverview->sortByColumn(0, Qt::AscendingOrder);
    sgOverview->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgOverview->setSelectionMode(QAbstractItemView::SingleSelection);
    sgOverview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgOverview->verticalHeader()->hide();
    sgOverview->verticalHeader()->setDefaultSectionSize(20);
    // Widths set once; never fitted to the contents of every row.
    const int widths[kOverviewColumns] = {160, 120, 60, 90, 90, 90, 230, 230};
    // A column added to kOverviewColumns without a width in the list would get 0 and be invisible.
    for (int c = 0; c < kOverviewColumns; ++c) sgOverview->setColumnWidth(c, widths[c]);
    tableLayout->addWidget(edOverviewFilter);
    tableLayout->addWidget(sgOverview, 1);
    // Both sides are already children of the splitter; adding them in this order fixes the chart
    // at index 0 and the table at index 1, which the stretch factors below refer to.
    splitter->addWidget(chartSide);
    splitter->addWidget(tableSide);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);

    laOverview->setObjectName(QStringLiteral("laOverview"));
    laOverviewLegend->setObjectName(QStringLiteral("laOverviewLegend"));
    chOverview->setObjectName(QStringLiteral("chOverview"));
    edOverviewFilter->setObjectName(QStringLiteral("edOverviewFilter"));
    sgOverview->setObjectName(QStringLiteral("sgOverview"));
    btSaveOverview->setObjectName(QStringLiteral("btSaveOverview"));

    connect(edOverviewFilter, &QLineEdit::textChanged, model_, &TOverviewModel::SetFilter);
    connect(chOverview, &TOverviewChartView::labelClicked, this, &TOverviewTab::labelClicked);
    // The row is turned into a name at the moment of the click, so it follows the current sort and
    // filter.
    connect(sgOverview, &QTableView::clicked, this, [this](const QModelIndex& index) {
        emit labelClicked(QString::fromStdString(model_->LabelAt(index.row())));
    });
}

// The widgets and the model are Qt children of the tab and are deleted with it.
TOverviewTab::~TOverviewTab() = default;

void TOverviewTab::SetOverview(std::shared_ptr<const TOverview> overview) {
    laOverview->setText(overview ? QString::fromStdString(OverviewSummary(*overview))
                                 : QString::fromUtf8(kNoOverview));
    btSaveOverview->setEnabled(overview != nullptr);
    // The chart gets a copy of the pointer and the model the moved original, so the model's call
    // must stay last: after the move `overview` is null.
    chOverview->SetOverview(overview);
    model_->SetOverview(std::move(overview));
}

const std::shared_ptr<const TOverview>& TOverviewTab::Overview() const {
    return model_->Overview();
}

}  // namespace gleanor
