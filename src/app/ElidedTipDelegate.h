#pragma once
// Cells cut off with "…" show their whole text as a tooltip; cells shown whole show none.

#include <QStyledItemDelegate>

namespace gleanor {

class TElidedTipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // True when the cell's text does not fit the cell and is shown cut off.
    bool IsElided(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // A tooltip request: the cell's text when it is cut off, nothing otherwise.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

}  // namespace gleanor
