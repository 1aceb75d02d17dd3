/*
 * Decides per cell whether a tooltip is needed by measuring the text as the style would lay it
 * out.
 */
#include "app/ElidedTipDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace gleanor {

bool TElidedTipDelegate::IsElided(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // The option passed in is const, so a copy is filled with the text and font of this index.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
    // The style keeps a margin on each side of the text inside its rectangle.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
    // With a margin of 3 and a 100-pixel rectangle, text wider than 94 counts as cut off.
    return item.fontMetrics.horizontalAdvance(item.text) > text.width() - 2 * margin;
}

bool TElidedTipDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || event->type() != QEvent::ToolTip || !index.isValid()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // Hides a tip left from another cell; returning true keeps the base class from showing its
    // own.
    if (!IsElided(option, index)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view);
    return true;
}

}  // namespace gleanor
