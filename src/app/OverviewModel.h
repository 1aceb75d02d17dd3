#pragma once
// The overview table for a QTableView: one row per label, in the order and under the filter the
// user chose. The rows are indexes into the overview, which the model shares.

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/OverviewView.h"

namespace gleanor {

class TOverviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TOverviewModel(QObject* parent = nullptr);

    // Shows `overview` (null for none), keeping the order and the filter.
    void SetOverview(std::shared_ptr<const TOverview> overview);
    const std::shared_ptr<const TOverview>& Overview() const { return overview_; }
    // Shows only the labels whose name or catalogue column holds `filter`, letter case ignored.
    void SetFilter(const QString& filter);
    // The name of the label in row `row` ("" outside the rows).
    std::string LabelAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The duration headers say how many entries had usable times.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void Rebuild();

    std::shared_ptr<const TOverview> overview_;
    std::vector<std::uint32_t> rows_;
    TOverviewColumn column_ = TOverviewColumn::Label;
    bool ascending_ = true;
    std::string filter_;
};

}  // namespace gleanor
