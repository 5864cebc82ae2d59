/*
 * Keeps a value within a range and paints it as a rounded bar over a rounded track. The setters
 * keep the value inside the bounds, so painting can turn it straight into a width.
 */
#include "src/platform/component/CProgressBar.h"

#include <algorithm>

#include <QLinearGradient>
#include <QPainter>

CProgressBar::CProgressBar(QWidget* parent) : UpdateInterfaceWidget(parent) {}

void CProgressBar::setRange(int minimum, int maximum) {
    mMin = std::min(minimum, maximum);
    mMax = std::max(minimum, maximum);
    // A narrower range pulls the value in: 80 becomes 50 when the range changes to 0 to 50.
    mValue = std::clamp(mValue, mMin, mMax);
    update();
}

void CProgressBar::setValue(int value) {
    mValue = std::clamp(value, mMin, mMax);
    update();
}

void CProgressBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(mTrack);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    // An empty range shows the bare track and avoids a division by zero.
    if (mMax <= mMin) return;
    // Widened to 64 bits before multiplying so the product cannot overflow. A width of 200 with
    // value 25 of 0 to 100 fills 50 pixels.
    const int filled = static_cast<int>(qint64(width()) * (mValue - mMin) / (mMax - mMin));
    if (filled <= 0) return;
    QLinearGradient gradient(0, 0, filled, 0);
    gradient.setColorAt(0, mBarStart);
    gradient.setColorAt(1, mBarEnd);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0, 0, filled, height()), radius, radius);
}
