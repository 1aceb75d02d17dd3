#pragma once
// A style for the menu bar that shows each top-level item's icon beside its text (Qt's styles
// show the icon instead of the text).

#include <QProxyStyle>

namespace gleanor {

class TMenuBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Wraps the application's style.
    TMenuBarStyle() = default;

    // Top-level items: the style's background and highlight, then icon and text side by side.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    // Top-level items: wide enough for the icon, a gap and the text.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

    // Size of the icons drawn in the bar.
    static constexpr int kIconSize = 16;
    // Gap between icon and text.
    static constexpr int kGap = 4;
};

}  // namespace gleanor
