/*
 * Paints the whole widget as one rounded rectangle; the setters store a value and schedule a
 * repaint.
 */
#include "src/platform/component/CRoundWidget.h"

#include <QPainter>

#include "src/platform/component/ComponentFunctions.h"

CRoundWidget::CRoundWidget(QWidget* parent, const QColor& color, int radius)
    : UpdateInterfaceWidget(parent), mColor(color), mRadius(radius) {}

void CRoundWidget::setRoundColor(const QColor& color) {
    mColor = color;
    update();
}

void CRoundWidget::setRadius(int radius) {
    mRadius = radius;
    update();
}

void CRoundWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mColor);
    // Scaled at each paint, so the stored radius stays in design pixels and a new scale needs no
    // conversion of it.
    const double r = scaledLength(mRadius, mScale);
    painter.drawRoundedRect(QRectF(rect()), r, r);
}
