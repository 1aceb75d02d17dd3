/*
 * Serves a vector of UTF-8 strings to Qt views as a flat list, converting a text only when a view
 * asks for it and swapping the whole vector inside one reset.
 */
#include "app/StringListModel.h"

namespace gleanor {

int TStringListModel::rowCount(const QModelIndex& parent) const {
    // Items have no children, so a valid parent has 0 rows.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TStringListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 ||
        static_cast<std::size_t>(index.row()) >= items_.size()) {
        return {};
    }
    const std::string& text = items_[static_cast<std::size_t>(index.row())];
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void TStringListModel::SetItems(std::vector<std::string> items) {
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

}  // namespace gleanor
