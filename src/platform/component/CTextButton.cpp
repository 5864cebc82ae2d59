/*
 * Draws the optional outline first and the centred text over it, both in colours that follow the
 * button's state.
 */
#include "src/platform/component/CTextButton.h"

#include <QPainter>

CTextButton::CTextButton(QWidget* parent, const QString& text, const QString& second)
    : CBaseButton(parent), mText(text), mSecond(second) {}

void CTextButton::setText(const QString& text) {
    mText = text;
    update();
}

void CTextButton::setOnlyBorderColor(const QColor& color) {
    setOnlyBorderColor(color, color, color, color);
}

void CTextButton::setOnlyBorderColor(const QColor& normal, const QColor& hover, const QColor& pressed,
                                     const QColor& disabled) {
    mBorderColors = {normal, hover, pressed, disabled};
    mStateBorder = true;
    update();
}

void CTextButton::paintContent(QPainter& painter, const QRect& rect) {
    if (mStateBorder) {
        // Moving in by half a pixel puts the 1-pixel pen on pixel centres, so the outline stays
        // inside the rectangle.
        const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
        // Border value 4 gives half-round ends, 0 gives square corners, and other values give 4
        // design pixels, which is a radius of 6 at scale 1.5.
        const double radius =
            getBtnBorder() == 4 ? r.height() / 2.0 : (getBtnBorder() == 0 ? 0.0 : 4.0 * mScale);
        painter.setPen(QPen(mBorderColors.at(lookState()), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(r, radius, radius);
    }
    painter.setFont(buttonFont());
    painter.setPen(currentTextColor());
    painter.drawText(rect, Qt::AlignCenter, mText);
}
