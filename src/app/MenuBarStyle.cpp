#include "app/MenuBarStyle.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

namespace gleanor {

void TMenuBarStyle::drawControl(ControlElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuBarItem || item == nullptr || item->icon.isNull()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // Let the style paint the item without content, so its hover and press look stays.
    QStyleOptionMenuItem blank = *item;
    blank.icon = QIcon();
    blank.text.clear();
    QProxyStyle::drawControl(element, &blank, painter, widget);

    const bool enabled = item->state & State_Enabled;
    const QPixmap pixmap =
        item->icon.pixmap(QSize(kIconSize, kIconSize), enabled ? QIcon::Normal : QIcon::Disabled);
    const QString text = item->text;
    const int textWidth =
        item->fontMetrics.horizontalAdvance(QString(text).remove(QLatin1Char('&')));
    const int contentWidth = kIconSize + kGap + textWidth;
    const QRect r = item->rect;
    const int left = r.left() + (r.width() - contentWidth) / 2;
    const QRect iconRect(left, r.top() + (r.height() - kIconSize) / 2, kIconSize, kIconSize);
    painter->drawPixmap(iconRect, pixmap);
    const QRect textRect(iconRect.right() + 1 + kGap, r.top(), textWidth + 2, r.height());
    // The style has painted the hovered item's background already, and a style whose highlight
    // needs another text colour sets it as the item's button text: that is the role it draws
    // item text in itself. (The highlighted-text role is white, unreadable on a light hover.)
    proxy()->drawItemText(painter, textRect,
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, item->palette,
                          enabled, text, QPalette::ButtonText);
}

QSize TMenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget) const {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type == CT_MenuBarItem && item != nullptr && !item->icon.isNull()) {
        const int textWidth =
            item->fontMetrics.horizontalAdvance(QString(item->text).remove(QLatin1Char('&')));
        const int wanted = kIconSize + kGap + textWidth + 2 * kGap;
        result.setWidth(std::max(result.width(), wanted));
    }
    return result;
}

}  // namespace gleanor
