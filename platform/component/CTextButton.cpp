/*
 * Paints the button's text in the colour of its current state; setText only schedules a repaint,
 * so several changes before the next paint cost a single one.
 */
#include "platform/component/CTextButton.h"

#include <QPainter>

CTextButton::CTextButton(QWidget* parent, const QString& text, const QString& second)
    : CBaseButton(parent), mText(text), mSecond(second) {}

void CTextButton::setText(const QString& text) {
    mText = text;
    update();
}

void CTextButton::setOnlyBorderColor(const QColor& color) {
    setBtnBorderColor(color, false);
    setBtnIsBorder(true, true);
}

void CTextButton::paintContent(QPainter& painter, const QRect& rect) {
    painter.setFont(buttonFont());
    painter.setPen(currentTextColor());
    painter.drawText(rect, Qt::AlignCenter, mText);
}
