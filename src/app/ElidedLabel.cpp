#include "app/ElidedLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace gleanor {

namespace {

// No screen shows more characters than this on one line: only the two ends of a longer text
// are measured, so that painting a megabyte of text costs no more than painting a line.
constexpr qsizetype kMeasured = 2048;
// A tooltip longer than this shows its two ends around "…": it could not be read on a screen.
constexpr qsizetype kTipCharacters = 8192;

QString Ends(const QString& text, qsizetype length) {
    if (text.size() <= length) return text;
    return text.left(length / 2) + QChar(0x2026) + text.right(length / 2);
}

}  // namespace

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TElidedLabel::SetText(const QString& text) {
    if (text == QLabel::text()) return;
    setText(text);
    setToolTip(Ends(text, kTipCharacters));
}

QString TElidedLabel::ShownText() const {
    const QRect room = contentsRect();
    return fontMetrics().elidedText(Ends(text(), 2 * kMeasured), Qt::ElideMiddle, room.width());
}

QSize TElidedLabel::sizeHint() const { return minimumSizeHint(); }

QSize TElidedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(QChar(0x2026)) + margins.left() + margins.right(),
                 fontMetrics().height() + margins.top() + margins.bottom());
}

void TElidedLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, contentsRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()), option.palette,
                          isEnabled(), ShownText(), foregroundRole());
}

}  // namespace gleanor
