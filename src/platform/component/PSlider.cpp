/*
 * Paints the groove, its filled part and the handle, and reports presses and releases. The value
 * and the dragging state come from CBaseSlider, so the mouse handlers run the base version and use
 * mDragging to decide whether to emit. Enter and leave keep the hover flag that picks the colours.
 */
#include "src/platform/component/PSlider.h"

#include <QMouseEvent>
#include <QPainter>

#include "src/platform/component/ComponentFunctions.h"

PSlider::PSlider(Qt::Orientation orientation, QWidget* parent) : CBaseSlider(parent, orientation) {
    setAttribute(Qt::WA_Hover);
}

void PSlider::printSlider(QPainter& painter) {
    painter.fillRect(rect(), mBack);
    const int bar = std::max(1, scaledLength(mBarH, mScale));
    const int pos = valueToPosX(mValue);
    const QColor sub = mHover ? mSub[1] : mSub[0];
    // Index into mHand: disabled beats pressed, and pressed beats hover, so a dragged handle under
    // the pointer takes entry 2.
    const int state = !isEnabled() ? 3 : (mDragging ? 2 : (mHover ? 1 : 0));
    const int hw = scaledLength(mHandW, mScale);
    const int hh = scaledLength(mHandH, mScale);
    QRect hand;
    if (mOrientation == Qt::Horizontal) {
        const int y = (height() - bar) / 2;
        painter.fillRect(QRect(0, y, width(), bar), mAdd);
        painter.fillRect(QRect(0, y, pos, bar), sub);
        hand = QRect(pos - hw / 2, (height() - hh) / 2, hw, hh);
    } else {
        const int x = (width() - bar) / 2;
        // Vertical values grow upwards: with height 100 and pos 30, y is 69 and the fill covers
        // rows 69 to 99.
        const int y = height() - 1 - pos;
        painter.fillRect(QRect(x, 0, bar, height()), mAdd);
        painter.fillRect(QRect(x, y, bar, height() - y), sub);
        hand = QRect((width() - hw) / 2, y - hh / 2, hw, hh);
    }
    if (hw > 0 && hh > 0) {
        painter.setPen(QPen(mBorder, 1));
        painter.setBrush(mHand[state]);
        const double radius = mRound ? std::min(hw, hh) / 2.0 : 0.0;
        painter.drawRoundedRect(QRectF(hand), radius, radius);
    }
}

void PSlider::mousePressEvent(QMouseEvent* event) {
    CBaseSlider::mousePressEvent(event);
    if (mDragging) emit pressedValue(mValue, true);
}

void PSlider::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the base handler, which may end the drag; a release without a drag emits
    // nothing.
    const bool wasDragging = mDragging;
    CBaseSlider::mouseReleaseEvent(event);
    if (wasDragging) emit pressedValue(mValue, false);
}

void PSlider::enterEvent(QEnterEvent* event) {
    mHover = true;
    update();
    CBaseSlider::enterEvent(event);
}

void PSlider::leaveEvent(QEvent* event) {
    mHover = false;
    update();
    CBaseSlider::leaveEvent(event);
}
