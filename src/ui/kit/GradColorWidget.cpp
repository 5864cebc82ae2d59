/*
 * Keeps the place of the light spot and draws it: setHover moves the spot, leaveEvent hides it,
 * and both only ask for a repaint. paintEvent draws the styled background first, so the spot lies
 * on top of it.
 */
#include "src/ui/kit/GradColorWidget.h"

#include <QPainter>
#include <QRadialGradient>
#include <QStyleOption>

GradColorWidget::GradColorWidget(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

void GradColorWidget::setHover(const QPoint& point) {
    mHoverPoint = point;
    mHovering = true;
    update();
}

void GradColorWidget::leaveEvent(QEvent* event) {
    mHovering = false;
    update();
    QWidget::leaveEvent(event);
}

void GradColorWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (mHovering) {
        painter.setClipRect(mClipRect, Qt::ReplaceClip);
        // At scale 1.5 the radius is 90 and the square 180 wide: the square just encloses the
        // circle, and its corners take the gradient's outer grey.
        const double r = 60 * mScale;
        QRadialGradient spot(mHoverPoint, r);
        spot.setColorAt(0, QColor(255, 255, 255));
        spot.setColorAt(1, QColor(51, 51, 51));
        painter.setBrush(spot);
        painter.drawRect(QRect(static_cast<int>(mHoverPoint.x() - r), static_cast<int>(mHoverPoint.y() - r),
                               static_cast<int>(120 * mScale), static_cast<int>(120 * mScale)));
    }
    QWidget::paintEvent(event);
}
