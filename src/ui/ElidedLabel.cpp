/*
 * Keeps the whole text and shows an elided copy, worked out again on every resize. setFullText
 * stores the text, makes it the tip and the accessible description, then elides it.
 */
#include "ui/ElidedLabel.h"

#include <QFontMetrics>

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    mFullText = text;
    setToolTip(text);
    setAccessibleDescription(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 8, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(mFullText) + 2 * margin(), QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    // Clamped at 0, because the width can be negative before the first layout.
    const int room = contentsRect().width() - 2 * margin();
    setText(fontMetrics().elidedText(mFullText, Qt::ElideRight, qMax(room, 0)));
}
