/*
 * Draws a slider and turns mouse positions into values. A press or drag goes through axisPos to a
 * pixel along the axis, posAbsorption snaps it to the page step, posXToValue makes it a value, and
 * setValue clamps, stores and reports it. Painting runs the other way, from mValue through
 * valueToPosX. Both directions share one handle length and travel, so they must be changed
 * together.
 */
#include "src/platform/component/CBaseSlider.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "src/platform/component/ComponentFunctions.h"

CBaseSlider::CBaseSlider(QWidget* parent, Qt::Orientation orientation)
    : UpdateInterfaceWidget(parent), mOrientation(orientation) {
    setCursor(Qt::PointingHandCursor);
}

void CBaseSlider::updateUI(const double& scale) {
    UpdateInterfaceWidget::updateUI(scale);
    update();
}

// Takes the two ends in either order. The current value is pulled into the new range without a
// valueChanged.
void CBaseSlider::setRange(double minimum, double maximum) {
    mMin = std::min(minimum, maximum);
    mMax = std::max(minimum, maximum);
    mValue = std::clamp(mValue, mMin, mMax);
    update();
}

void CBaseSlider::setValue(double value, bool emitSignal) {
    const double clamped = std::clamp(value, mMin, mMax);
    const bool changed = clamped != mValue;
    mValue = clamped;
    update();
    if (emitSignal && changed) emit valueChanged(mValue);
}

void CBaseSlider::setSliderH(int height) {
    mBarH = height;
    update();
}

void CBaseSlider::setSliderHandWidth(int width) {
    mHandW = width;
    update();
}

void CBaseSlider::setSliderHandHeight(int height) {
    mHandH = height;
    update();
}

int CBaseSlider::axisLength() const {
    return mOrientation == Qt::Horizontal ? width() : height();
}

int CBaseSlider::handLength() const {
    return scaledLength(mOrientation == Qt::Horizontal ? mHandW : mHandH, mScale);
}

int CBaseSlider::axisPos(const QPoint& point) const {
    // Vertical positions are flipped to count from the bottom: at height 100, y 99 gives 0 and y 0
    // gives 99.
    return mOrientation == Qt::Horizontal ? point.x() : height() - 1 - point.y();
}

int CBaseSlider::valueToPosX(double value) const {
    const int hand = handLength();
    // The handle's centre can move only over the length less one handle. With length 110, handle
    // 10 and range 0 to 100, value 25 lands at 5 + 25 = 30.
    const int travel = std::max(0, axisLength() - hand);
    if (mMax <= mMin) return hand / 2;
    const double ratio = (std::clamp(value, mMin, mMax) - mMin) / (mMax - mMin);
    return hand / 2 + static_cast<int>(std::lround(ratio * travel));
}

double CBaseSlider::posXToValue(int pos) const {
    const int hand = handLength();
    const int travel = std::max(0, axisLength() - hand);
    // No travel or an empty range would divide by zero below, so the minimum stands in.
    if (travel == 0 || mMax <= mMin) return mMin;
    const double ratio = std::clamp(static_cast<double>(pos - hand / 2) / travel, 0.0, 1.0);
    return mMin + ratio * (mMax - mMin);
}

int CBaseSlider::posAbsorption(int pos) const {
    if (mPageStep <= 0) return pos;
    double value = posXToValue(pos);
    // Steps count from the minimum, not from zero. The clamp below catches rounding past the end:
    // with range 0 to 100 and step 40, value 100 rounds to 120 and comes back to 100.
    value = mMin + std::round((value - mMin) / mPageStep) * mPageStep;
    return valueToPosX(std::clamp(value, mMin, mMax));
}

void CBaseSlider::printSlider(QPainter& painter) {
    const int bar = std::max(1, scaledLength(mBarH, mScale));
    const int pos = valueToPosX(mValue);
    if (mOrientation == Qt::Horizontal) {
        const int y = (height() - bar) / 2;
        painter.fillRect(QRect(0, y, width(), bar), QColor(0x3b, 0x3b, 0x3b));
        painter.fillRect(QRect(0, y, pos, bar), QColor(0x99, 0x99, 0x99));
        const int hw = handLength();
        const int hh = scaledLength(mHandH, mScale);
        painter.setBrush(QColor(0xee, 0xee, 0xee));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRect(pos - hw / 2, (height() - hh) / 2, hw, hh));
    } else {
        const int x = (width() - bar) / 2;
        // Turns the position from the bottom back into a widget y, the reverse of axisPos.
        const int y = height() - 1 - pos;
        painter.fillRect(QRect(x, 0, bar, height()), QColor(0x3b, 0x3b, 0x3b));
        painter.fillRect(QRect(x, y, bar, height() - y), QColor(0x99, 0x99, 0x99));
        const int hh = handLength();
        const int hw = scaledLength(mHandW, mScale);
        painter.setBrush(QColor(0xee, 0xee, 0xee));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRect((width() - hw) / 2, y - hh / 2, hw, hh));
    }
}

void CBaseSlider::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    printSlider(painter);
}

void CBaseSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    mDragging = true;
    mStartValue = mValue;
    // Sent before the value jumps to the pressed point, so listeners get the value from before the
    // drag.
    emit valueStartChange(mValue);
    setValue(posXToValue(posAbsorption(axisPos(event->position().toPoint()))), true);
}

void CBaseSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!mDragging) {
        event->ignore();
        return;
    }
    setValue(posXToValue(posAbsorption(axisPos(event->position().toPoint()))), true);
}

void CBaseSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!mDragging || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    mDragging = false;
    emit valueEndChanged(mValue, mValue != mStartValue);
}
