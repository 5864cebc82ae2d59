/*
 * Turns mouse positions on a round dial into an angle that runs on over several turns. The state
 * is a pair: mDialAngle, counted counter-clockwise from the top, and mTurns, with the value being
 * 360 * mTurns - mDialAngle. setAngle splits a value into that pair, angleFromPoint updates the
 * pair from the mouse, and paintEvent draws the knob from mDialAngle. mDragging stays set from the
 * press until the end signal, even if a modal window takes the release.
 */
#include "src/ui/kit/ProAngleCtn.h"

#include <algorithm>
#include <cmath>

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
int quarter(double angle) {
    const int w = static_cast<int>(angle);
    if (w < 90) return 0;
    if (w < 180) return 1;
    if (w < 270) return 2;
    return 3;
}
}  // namespace

ProAngleCtn::ProAngleCtn(QWidget* parent) : UpdateInterfaceWidget(parent) {}

void ProAngleCtn::updateUI(const double& scale) {
    if (scale > 0) mScale = scale;
    applyDesignSize();
}

// For 90 the pair is 1 turn and 270, as 360 - 270 = 90; 450 gives 2 turns and 270, and -450 gives
// -1 turn and 90. Emits no signal, so the owner can call it freely.
void ProAngleCtn::setAngle(double v) {
    if (v == mValue) return;
    mValue = v;
    const double whole = std::trunc(v);
    const int t = static_cast<int>(whole);
    if (v >= 360) {
        mTurns = t / 360;
        const int r = t - 360 * mTurns;
        if (r == 0) {
            mDialAngle = 0;
        } else {
            mTurns += 1;
            mDialAngle = 360 - r + (v - whole);
        }
    } else if (v < -360) {
        mTurns = t / 360;
        const int r = t - 360 * mTurns;
        mDialAngle = r == 0 ? 0 : -r;
    } else if (v < 0) {
        mTurns = 0;
        mDialAngle = -whole;
    } else if (v == 0) {
        mTurns = 0;
        mDialAngle = 0;
    } else {
        mTurns = 1;
        mDialAngle = 360 - v;
    }
    update();
}

QPointF ProAngleCtn::centre() const {
    const double s = mScale;
    const int side = std::max(width(), height());
    const int d = static_cast<int>(side - 8 * s);
    const double c = d / 2 + 4 * s;
    return QPointF(c, c);
}

// Works on whole degrees: 94.9 has remainder 4 and becomes 90, 176 has remainder 86 and becomes
// 180. From 356 on the result is 0, not 360, so it falls into the first quarter.
double ProAngleCtn::snapAngle(double x) {
    const int w = static_cast<int>(x);
    const int q = w / 90;
    const int rem = w - 90 * q;
    if (rem <= 4) return 90.0 * q;
    if (rem >= 86) {
        const int r = 90 * (q + 1);
        return r == 360 ? 0 : r;
    }
    return x;
}

double ProAngleCtn::angleFromPoint(const QPoint& pos) {
    const QPointF c = centre();
    const double raw = QLineF(c, QPointF(pos)).angle();
    // QLineF counts counter-clockwise from 3 o'clock; the shift puts 0 at the top and keeps the
    // result from 0 to below 360.
    double x = raw - 90;
    if (raw < 90) x += 360;
    const double a = snapAngle(x);
    const double p = mDialAngle;
    if (a != p) {
        const int from = quarter(p);
        const int to = quarter(a);
        // Passing the top changes the turn so that the value runs on: 1 turn at 350 is 10, and
        // moving to 10 gives 0 turns and -10.
        if (from == 3 && to == 0) mTurns -= 1;
        if (from == 0 && to == 3) mTurns += 1;
        mDialAngle = a;
    }
    return 360.0 * mTurns - mDialAngle;
}

void ProAngleCtn::follow(const QPoint& pos) {
    const double v = angleFromPoint(pos);
    if (v != mValue) {
        mValue = v;
        update();
    }
    // Tells onWindowUnBlocked that the drag reported something; a normal release replaces it with
    // a comparison to mStartValue.
    mChanged = true;
    emit angleValueChanged(mValue);
}

void ProAngleCtn::mousePressEvent(QMouseEvent* event) {
    mStartValue = mValue;
    mPressed = true;
    emit angleStartChanged();
    mDragging = true;
    follow(event->position().toPoint());
}

void ProAngleCtn::mouseMoveEvent(QMouseEvent* event) {
    if (!mPressed) return;
    follow(event->position().toPoint());
}

void ProAngleCtn::mouseReleaseEvent(QMouseEvent* /*event*/) {
    mPressed = false;
    if (mDragging) {
        mDragging = false;
        mChanged = mValue != mStartValue;
        emit angleEndChanged(mChanged);
    }
    update();
}

bool ProAngleCtn::event(QEvent* event) {
    // Stops following the mouse but leaves mDragging set, so that onWindowUnBlocked can still send
    // the end signal.
    if (event->type() == QEvent::WindowBlocked) mPressed = false;
    if (event->type() == QEvent::WindowUnblocked) {
        QMetaObject::invokeMethod(this, &ProAngleCtn::onWindowUnBlocked, Qt::QueuedConnection);
    }
    return UpdateInterfaceWidget::event(event);
}

void ProAngleCtn::onWindowUnBlocked() {
    if (!mDragging) return;
    mDragging = false;
    emit angleEndChanged(mChanged);
}

void ProAngleCtn::paintEvent(QPaintEvent* /*event*/) {
    const double s = mScale;
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, w, h));
    painter.setClipPath(clip);
    painter.setPen(QColor(224, 224, 224));
    painter.setBrush(QColor(200, 200, 200));
    painter.drawEllipse(QRect(0, 0, w, w));
    painter.setPen(QColor(200, 200, 200));
    const int disc = static_cast<int>(40 * s);
    painter.drawEllipse(QRect(static_cast<int>((w - 40 * s) * 0.5), static_cast<int>((h - 40 * s) * 0.5), disc, disc));
    const int d = static_cast<int>(std::max(w, h) - 8 * s);
    const QPointF c = centre();
    QLineF knob(c, QPointF(d + 4 * s, c.y()));
    // Adding 90 turns the dial's zero at the top back into QLineF's zero at 3 o'clock; the line
    // keeps its length.
    knob.setAngle(mDialAngle + 90);
    QPen pen(Qt::black);
    pen.setWidth(std::max(1, static_cast<int>(2 * s)));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double side = 6 * s;
    painter.drawRoundedRect(QRectF(knob.p2().x() - side / 2, knob.p2().y() - side / 2, side, side), 3 * s, 3 * s);
}
