/*
 * Turns presses and drags into a whole-degree angle and paints a dial with a round handle at that
 * angle. The widget filters its own events: eventFilter draws the dial and reports a drag through
 * start, value and end signals, while setAngle changes the angle without a signal. angleAt and
 * paintDial share centre() and the same margin of 4 scaled units, so a change to one must be made
 * in the other.
 */
#include "src/ui/kit/ColorAngle.h"

#include <algorithm>

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ColorAngle::ColorAngle(QWidget* parent) : UpdateInterfaceWidget(parent) {
    installEventFilter(this);
}

void ColorAngle::setAngle(int angle) {
    if (angle == mAngle) return;
    mAngle = angle;
    update();
}

void ColorAngle::updateUI(const double& scale) {
    if (scale > 0) mScale = scale;
    applyDesignSize();
}

QPoint ColorAngle::centre() const {
    const double m = 4 * mScale;
    // For a 60 by 60 widget at scale 1, c is 52 and the centre is 52 / 2 + 4 = 30 on both axes.
    // The larger side is used for both, so the maths assumes a square.
    const int c = static_cast<int>(std::max(width(), height()) - 2 * m);
    return QPoint(static_cast<int>(c / 2 + m), static_cast<int>(c / 2 + m));
}

int ColorAngle::angleAt(const QPoint& pos) const {
    const double m = 4 * mScale;
    const int c = static_cast<int>(std::max(width(), height()) - 2 * m);
    const QPointF centrePoint = centre();
    const QLineF reference(centrePoint, QPointF(c + m, centrePoint.y()));
    const QLineF toPointer(centrePoint, QPointF(pos));
    // QLineF measures angles counter-clockwise, and the subtraction turns that round: a pointer
    // straight below the centre measures 270 and gives 90. Zero is handled apart, because 360 - 0
    // would leave the range 0 to 359.
    const int f = static_cast<int>(reference.angleTo(toPointer));
    return f == 0 ? 0 : 360 - f;
}

bool ColorAngle::eventFilter(QObject* watched, QEvent* event) {
    if (watched != this) return UpdateInterfaceWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Paint) {
        paintDial();
        return UpdateInterfaceWidget::eventFilter(watched, event);
    }
    // Painting is dealt with above, so a disabled dial is still drawn and only its pointer
    // handling stops.
    if (!isEnabled()) return UpdateInterfaceWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mPressed = true;
        mStartAngle = mAngle;
        emit angleStartChanged();
        mDragging = true;
        // The press goes on into the move code, so a click without a drag also moves the handle
        // and reports a value.
        [[fallthrough]];
    case QEvent::MouseMove: {
        if (!mPressed) break;
        const int p = angleAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (p != mAngle) {
            mAngle = p;
            update();
        }
        emit angleValueChanged(p);
        return true;
    }
    case QEvent::MouseButtonRelease:
        mPressed = false;
        if (mDragging) {
            mDragging = false;
            // The end signal compares with the angle before the press, so dragging away and back
            // to the start reports false.
            emit angleEndChanged(mStartAngle != mAngle);
        }
        update();
        return true;
    default:
        break;
    }
    return UpdateInterfaceWidget::eventFilter(watched, event);
}

void ColorAngle::paintDial() {
    const double s = mScale;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, width(), height()));
    painter.setClipPath(clip);
    painter.setPen(QColor(31, 31, 31));
    painter.setBrush(QColor(31, 31, 31));
    painter.drawEllipse(QRect(0, 0, width(), width()));
    painter.setPen(QColor(51, 51, 51));
    painter.setBrush(QColor(51, 51, 51));
    const int d = static_cast<int>(40 * s);
    painter.drawEllipse(QRect(static_cast<int>((width() - 40 * s) * 0.5), static_cast<int>((height() - 40 * s) * 0.5), d, d));
    const double m = 4 * s;
    const int c = static_cast<int>(std::max(width(), height()) - 2 * m);
    const QPointF centrePoint = centre();
    QLineF handle(centrePoint, QPointF(c + m, centrePoint.y()));
    // This is the reverse of angleAt: a stored 90 becomes 270 for QLineF, which points the handle
    // straight down.
    handle.setAngle(mAngle == 0 ? 0 : 360 - mAngle);
    const double r = 3 * s;
    painter.setPen(mHandleColor);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(handle.p2().x() - r, handle.p2().y() - r, 2 * r, 2 * r), r, r);
}
