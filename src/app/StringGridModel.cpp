#include "app/StringGridModel.h"

#include <limits>

namespace gleanor {

TStringGridModel::TStringGridModel(const TStringGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), shownRevision_(grid.Revision()) {}

int TStringGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // A view counts rows in int; a grid beyond that shows its first INT_MAX rows.
    const std::size_t rows = grid_.RowCount();
    return rows > static_cast<std::size_t>(std::numeric_limits<int>::max())
               ? std::numeric_limits<int>::max()
               : static_cast<int>(rows);
}

int TStringGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(grid_.ColCount());
}

QVariant TStringGridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const std::string& text =
        grid_.Cell(static_cast<std::size_t>(index.column()), static_cast<std::size_t>(index.row()));
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        static_cast<std::size_t>(section) >= grid_.ColCount()) {
        return {};
    }
    return QString::fromStdString(grid_.Header(static_cast<std::size_t>(section)));
}

bool TStringGridModel::Refresh() {
    if (grid_.Revision() == shownRevision_) return false;
    beginResetModel();
    shownRevision_ = grid_.Revision();
    endResetModel();
    return true;
}

}  // namespace gleanor
