/*
 * Keeps the full string in the QLabel and cuts it only while painting; the size hints limit what a
 * layout is asked for, and the tool tip is worked out again when setFullText() changes the text or
 * a resize changes the room.
 */
#include "gui/ElidedLabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

ElidedLabel::ElidedLabel(int widestChars, QWidget *parent)
    : QLabel(parent), widestChars_(widestChars) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString &text) {
    setText(text);
    updateToolTip();
}

QSize ElidedLabel::sizeHint() const {
    QSize hint = QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    // With 20 characters of 7 pixels and no margins the limit is 140: a 90-pixel text asks for 90,
    // a 400-pixel one for 140.
    hint.setWidth(std::min(hint.width(), fontMetrics().averageCharWidth() * widestChars_ +
                                             margins.left() + margins.right()));
    return hint;
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for the ellipsis alone: the text gives way, the window does not.
    QSize hint = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    hint.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() +
                  margins.right());
    return hint;
}

void ElidedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                          palette(), isEnabled(), shown, foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::updateToolTip() {
    const bool fits = fontMetrics().horizontalAdvance(text()) <= contentsRect().width();
    // An empty string takes away the tool tip left from a longer text or a narrower label.
    setToolTip(fits ? QString() : text());
}
