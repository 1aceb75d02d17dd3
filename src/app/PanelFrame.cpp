#include "app/PanelFrame.h"

#include <QPainter>

namespace gleanor {

TPanelFrame::TPanelFrame(QWidget* parent) : QFrame(parent) {
    // Kept for the room the style gives the frame inside the panel.
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
}

void TPanelFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor line = palette().color(QPalette::Mid);
    const qreal w = width();
    const qreal h = height();
    painter.fillRect(QRectF(0, 0, w, 1), line);
    painter.fillRect(QRectF(0, h - 1, w, 1), line);
    painter.fillRect(QRectF(0, 0, 1, h), line);
    painter.fillRect(QRectF(w - 1, 0, 1, h), line);
}

}  // namespace gleanor
