#pragma once
// A one-line label for a path or a message of any length: it shows what fits, cut in the middle
// with "…", and the whole text as its tooltip; it never asks for more width than the layout
// gives it, so a long path cannot widen the window.

#include <QLabel>

namespace gleanor {

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    // Sets the text (text() gives it whole) and the tooltip.
    void SetText(const QString& text);
    // The text as painted at the label's present width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace gleanor
