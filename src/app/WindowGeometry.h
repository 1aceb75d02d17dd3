#pragma once
// Where and how wide the main window opens.

namespace gleanor {

// The window's width for a primary screen `screenWidth` logical pixels wide: that width minus
// 100, rounded to the nearest whole number with a tie going to the even one.
int InitialWindowWidth(double screenWidth);

// The primary screen's width in logical pixels (device pixels divided by the scale factor).
double PrimaryScreenLogicalWidth();

}  // namespace gleanor
