/*
 * Draws the slider in three layers, groove, value stroke and handle, using the base slider's
 * mapping from values to positions. Hover and drag only change the colour of the value stroke.
 */
#include "src/windows/imagelist/CResSlider.h"

#include <QPainter>

CResSlider::CResSlider(QWidget* parent) : CBaseSlider(parent, Qt::Horizontal) {
    // The handle is three units wide; positions run from its half width.
    setSliderHandWidth(3);
    setSliderHandHeight(8);
}

void CResSlider::setBgColor(const QColor& color) {
    mGrooveColor = color;
    repaint();
}

void CResSlider::resizeEvent(QResizeEvent* event) {
    CBaseSlider::resizeEvent(event);
    repaint();
}

void CResSlider::enterEvent(QEnterEvent* event) {
    mHovered = true;
    update();
    CBaseSlider::enterEvent(event);
}

void CResSlider::leaveEvent(QEvent* event) {
    mHovered = false;
    update();
    CBaseSlider::leaveEvent(event);
}

void CResSlider::printSlider(QPainter& painter) {
    const double s = mScale;
    // Line thickness: 3 at scale 1; at 1.5 the result 4.5 is cut to a 4 pixel pen.
    const double t = mLineFactor * s;
    const int h = height();
    // Puts the line two thirds down the free height: a height of 24 and a thickness of 3 give 14.
    mGrooveY = 2 * (h - t) / 3;
    const int gy = static_cast<int>(mGrooveY);
    const int left = valueToPosX(mMin);
    const int right = valueToPosX(mMax);
    const int handle = valueToPosX(mValue);

    // Straight strokes stay crisp: whole-pixel rows, no blended edges.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.save();
    painter.setPen(QPen(mGrooveColor, static_cast<int>(t)));
    painter.drawLine(left, gy, right, gy);
    painter.restore();

    painter.save();
    QColor stroke(82, 82, 82);
    // Dragging is tested first because the pointer usually hovers over the slider as well.
    if (mDragging)
        stroke = QColor(244, 244, 244);
    else if (mHovered)
        stroke = QColor(153, 153, 153);
    painter.setPen(QPen(stroke, static_cast<int>(t)));
    // A value at or below zero strokes to the position of zero.
    painter.drawLine(left, gy, valueToPosX(mValue > 0 ? mValue : 0.0), gy);
    painter.restore();

    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 255));
    // Drawn last so it covers both lines. At scale 1 it is 3 wide and 8 high, matching the handle
    // size given to the base slider in the constructor.
    painter.drawRect(QRect(static_cast<int>(handle - s), static_cast<int>(gy - 4 * s),
                           static_cast<int>(3 * s), static_cast<int>(8 * s)));
    painter.restore();
}
