#pragma once
// Where and how wide the main window opens.

#include <QRect>

namespace gleanor {

// The window's width for a primary screen `screenWidth` logical pixels wide: that width minus
// 100, rounded to the nearest whole number with a tie going to the even one.
int InitialWindowWidth(double screenWidth);

// The primary screen's width in logical pixels (device pixels divided by the scale factor).
double PrimaryScreenLogicalWidth();

// Where the window opens: `width` wide and `height` high at (50, 50), but never larger than the
// screen's available area (`available`, without task bars), counting `titleBar` pixels of window
// frame above the client area; moved up or left only as far as it must to fit.
QRect InitialWindowGeometry(int width, int height, const QRect& available, int titleBar);

// The primary screen's available area, without task bars and docks.
QRect PrimaryScreenAvailableArea();

}  // namespace gleanor
