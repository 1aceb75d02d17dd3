/*
 * Presents an overview as a sortable, filterable table without copying its labels: rows_ holds
 * label numbers, and the cell text is looked up in the shared overview when a view asks for it. A
 * new overview, a changed filter or a sort stores its setting, then Rebuild makes rows_ afresh
 * from all the settings together. The first two reset the model, while a sort announces a layout
 * change and carries persistent indexes along to the new rows of their labels.
 */
#include "app/OverviewModel.h"

#include <QBrush>
#include <QColor>

namespace gleanor {

namespace {

// Relies on the order of the enum: data() right-aligns Hits and each column after it.
bool IsNumberColumn(int column) { return column >= static_cast<int>(TOverviewColumn::Hits); }

}  // namespace

TOverviewModel::TOverviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void TOverviewModel::SetOverview(std::shared_ptr<const TOverview> overview) {
    // The reset opens before overview_ changes, because rows_ numbers the labels of the old
    // overview until Rebuild has run.
    beginResetModel();
    overview_ = std::move(overview);
    Rebuild();
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, kOverviewColumns - 1);
}

void TOverviewModel::SetFilter(const QString& filter) {
    const std::string text = filter.toStdString();
    // Unchanged text skips the reset, which would cost a view its selection.
    if (text == filter_) return;
    beginResetModel();
    filter_ = text;
    Rebuild();
    endResetModel();
}

// No overview gives no rows, which lets LabelAt and data() dereference overview_ for a row they
// accept.
void TOverviewModel::Rebuild() {
    rows_ = overview_ ? OverviewRows(*overview_, column_, ascending_, filter_)
                      : std::vector<std::uint32_t>();
}

std::string TOverviewModel::LabelAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return std::string();
    return overview_->labels[rows_[static_cast<std::size_t>(row)]].name;
}

int TOverviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TOverviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kOverviewColumns;
}

QVariant TOverviewModel::data(const QModelIndex& index, int role) const {
    // Refuses an index of another model or outside the present rows and columns, so the unchecked
    // look-ups below stay in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return QVariant();
    }
    const std::uint32_t label = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return QString::fromStdString(
                OverviewCell(*overview_, label, static_cast<TOverviewColumn>(index.column())));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                Qt::AlignVCenter |
                (IsNumberColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
        case Qt::ForegroundRole:
            // The chart's colour for labels the catalogue does not list.
            if (index.column() == static_cast<int>(TOverviewColumn::InCatalogue) &&
                !overview_->labels[label].inCatalogue) {
                return QBrush(QColor(0xB3, 0x5C, 0x00));
            }
            return QVariant();
        default:
            return QVariant();
    }
}

QVariant TOverviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= kOverviewColumns) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QString text = QString::fromStdString(OverviewHeaders()[static_cast<std::size_t>(section)]);
    // With 40 of 50 entries timed, both duration headers end in "(40 of 50 entries timed)";
    // without an overview they stay bare.
    if (overview_ && (section == static_cast<int>(TOverviewColumn::TotalDuration) ||
                      section == static_cast<int>(TOverviewColumn::MeanDuration))) {
        text += QStringLiteral(" (%1 of %2 entries timed)")
                    .arg(overview_->timedEntries)
                    .arg(overview_->entries);
    }
    return text;
}

void TOverviewModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kOverviewColumns) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Persistent indexes are noted by label number while rows_ still has the old order. If rows_
    // goes from {2, 0, 1} to {0, 1, 2}, an index on row 0 notes label 2 and moves to row 2.
    std::vector<std::uint32_t> labels;
    for (const QModelIndex& index : before)
        labels.push_back(rows_[static_cast<std::size_t>(index.row())]);
    column_ = static_cast<TOverviewColumn>(column);
    ascending_ = order == Qt::AscendingOrder;
    Rebuild();
    // The inverse of rows_, from label number to row; -1 marks a label not shown, for which
    // index() gives an invalid index.
    std::vector<int> where(overview_ ? overview_->labels.size() : 0, -1);
    for (std::size_t r = 0; r < rows_.size(); ++r) where[rows_[r]] = static_cast<int>(r);
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        after.push_back(index(where[labels[static_cast<std::size_t>(i)]], before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace gleanor
