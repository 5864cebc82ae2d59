/*
 * Draws the popup's body and pointer from one geometry that painting and the window mask share.
 * Showing, resizing and moving the pointer to the other edge each refresh the mask, so the cut
 * window follows the painted shape. initSize has to supply the design size before a scale change,
 * because updateUI computes the window size from it.
 */
#include "src/windows/imagelist/CPopWidget.h"

#include <QEvent>
#include <QPainter>
#include <QPolygon>

#include "src/platform/desktop/CompositingManager.h"

CPopWidget::CPopWidget(const QColor& background, QWidget* parent)
    : UpdateInterfaceWidget(parent), mBackground(background) {
    // The window manager's shadow would show around the transparent pointer corners.
    setWindowFlags(windowFlags() | Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CPopWidget::initSize(int w, int h) {
    mDesignW = w;
    mDesignH = h;
    UpdateInterface::initSize(w, h);
    resize(w, h);
}

void CPopWidget::setArrowBottom(bool bottom) {
    if (mArrowBottom == bottom) return;
    mArrowBottom = bottom;
    applyShape();
    repaint();
}

void CPopWidget::updateUI(const double& scale) {
    mScale = scale;
    // Scaled from the design size, not the current one, so rounding does not add up over several
    // scale changes: 201 at 1.5 gives 301.
    resize(static_cast<int>(mDesignW * scale), static_cast<int>(mDesignH * scale));
}

bool CPopWidget::event(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        applyShape();
        repaint();
    }
    return QWidget::event(event);
}

void CPopWidget::showEvent(QShowEvent* event) {
    UpdateInterfaceWidget::showEvent(event);
    // A compositing manager may have started or stopped since the last show.
    mComposited = CompositingManager::isRunning();
    // Needed even without a resize, as the compositing answer may just have changed.
    applyShape();
}

QRect CPopWidget::body() const {
    // At scale 1.5 the pointer takes 12 pixels, so a window 100 high has a body of 88.
    const int m = static_cast<int>(8 * mScale);
    return mArrowBottom ? QRect(0, 0, width(), height() - m) : QRect(0, m, width(), height() - m);
}

QPolygon CPopWidget::pointer() const {
    const int a = static_cast<int>(9 * mScale);
    const int m = static_cast<int>(8 * mScale);
    const int c = width() / 2;
    const int h = height();
    QPolygon pointer;
    if (!mArrowBottom)
        pointer << QPoint(c - a, m) << QPoint(c + a, m) << QPoint(c, 0);
    else
        pointer << QPoint(c - a, h - m) << QPoint(c + a, h - m) << QPoint(c, h);
    return pointer;
}

void CPopWidget::applyShape() {
    if (mComposited) {
        // A mask from an earlier uncomposited show would still cut the window.
        if (!mask().isEmpty()) clearMask();
        return;
    }
    setMask(QRegion(body()) + QRegion(pointer()));
}

void CPopWidget::paintEvent(QPaintEvent* /*event*/) {
    const int m = static_cast<int>(8 * mScale);
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mBackground);
    painter.drawRect(body());
    painter.drawPolygon(pointer(), Qt::OddEvenFill);
    painter.setPen(QPen(QColor(0, 0, 0, 255), 1));
    // The outline runs along the edge opposite the pointer and down the right side of the body.
    if (!mArrowBottom) {
        painter.drawLine(0, h, w, h);
        painter.drawLine(w, m, w, h);
    } else {
        painter.drawLine(0, 0, w, 0);
        painter.drawLine(w, 0, w, h - m);
    }
}
