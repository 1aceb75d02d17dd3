#pragma once
// A raised panel whose frame stays whole at any display scale.

#include <QFrame>

namespace gleanor {

// A panel in the style's raised-panel form, with its frame drawn as one-pixel strips wholly
// inside its rectangle. The style draws the frame as lines that straddle the rectangle's edge;
// at a fractional scale (1.25, 1.5) a panel at an odd position loses the outer half of its left
// or top line, which is the whole line.
class TPanelFrame : public QFrame {
    Q_OBJECT
public:
    explicit TPanelFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace gleanor
