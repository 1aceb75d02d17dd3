#include "app/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace gleanor {

int InitialWindowWidth(double screenWidth) {
    // Round half to even, whatever the current floating-point rounding mode.
    const double value = screenWidth - 100.0;
    const double lower = std::floor(value);
    const double fraction = value - lower;
    double rounded = lower;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0)) rounded = lower + 1;
    return static_cast<int>(rounded);
}

double PrimaryScreenLogicalWidth() {
    // Qt keeps screen geometry in logical (device-independent) pixels already.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? 0.0 : screen->geometry().width();
}

}  // namespace gleanor
