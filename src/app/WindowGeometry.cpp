/*
 * Computes the main window's opening size and place from the primary screen: two functions are
 * plain arithmetic on their arguments, and two read the screen for them, giving an empty rectangle
 * or 0.0 when there is none.
 */
#include "app/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace gleanor {

int InitialWindowWidth(double screenWidth) {
    // Round half to even, whatever the current floating-point rounding mode.
    const double value = screenWidth - 100.0;
    const double lower = std::floor(value);
    const double fraction = value - lower;
    double rounded = lower;
    // A screen of 1537.5 gives 1437.5: lower is the odd 1437, so the result is 1438. 1536.5 gives
    // 1436.5 and stays at 1436.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0)) rounded = lower + 1;
    return static_cast<int>(rounded);
}

QRect InitialWindowGeometry(int width, int height, const QRect& available, int titleBar) {
    if (available.isEmpty()) return QRect(50, 50, width, height);
    width = std::max(1, std::min(width, available.width()));
    height = std::max(1, std::min(height, available.height() - titleBar));
    const int left = std::min(50, available.width() - width);
    // With 728 pixels available and a title bar of 40, a height of 764 becomes 688 and top becomes
    // min(50, 0) = 0.
    const int top = std::min(50, available.height() - titleBar - height);
    return QRect(available.left() + left, available.top() + top, width, height);
}

QRect PrimaryScreenAvailableArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? QRect() : screen->availableGeometry();
}

double PrimaryScreenLogicalWidth() {
    // Qt keeps screen geometry in logical (device-independent) pixels already.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? 0.0 : screen->geometry().width();
}

}  // namespace gleanor
