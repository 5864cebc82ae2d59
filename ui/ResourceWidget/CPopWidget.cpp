/*
 * Paints a popup as a filled rectangle with a triangular pointer centred on one edge. initSize
 * stores the design size, updateUI resizes the window to that size times the scale, and paintEvent
 * works out the shape anew from the current width, height, scale and pointer side.
 */
#include "ui/ResourceWidget/CPopWidget.h"

#include <QEvent>
#include <QPainter>
#include <QPolygon>

CPopWidget::CPopWidget(const QColor& background, QWidget* parent)
    : UpdateInterfaceWidget(parent), mBackground(background) {
    // The window manager's shadow would show around the transparent pointer corners.
    setWindowFlags(windowFlags() | Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // The body leaves out the strip on both sides of the pointer, so the window itself has to be
    // see-through there.
    setAttribute(Qt::WA_TranslucentBackground);
}

void CPopWidget::initSize(int w, int h) {
    // The unscaled numbers are kept so that each updateUI starts from them and rounding does not
    // build up over several scale changes.
    mDesignW = w;
    mDesignH = h;
    UpdateInterface::initSize(w, h);
    resize(w, h);
}

void CPopWidget::setArrowBottom(bool bottom) {
    if (mArrowBottom == bottom) return;
    mArrowBottom = bottom;
    repaint();
}

void CPopWidget::updateUI(const double& scale) {
    mScale = scale;
    resize(static_cast<int>(mDesignW * scale), static_cast<int>(mDesignH * scale));
}

bool CPopWidget::event(QEvent* event) {
    // Repaints at once, before the base class passes the event on to resizeEvent.
    if (event->type() == QEvent::Resize) repaint();
    return QWidget::event(event);
}

void CPopWidget::paintEvent(QPaintEvent* /*event*/) {
    const double s = mScale;
    // Half the pointer's width is 9 design pixels and its height 8. At scale 1.5 they become 13
    // (13.5 cut down) and 12, so in a window 200 wide the pointer's base runs from x = 87 to 113.
    const int a = static_cast<int>(9 * s);
    const int m = static_cast<int>(8 * s);
    const int w = width();
    const int h = height();
    const int c = w / 2;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mBackground);
    QRect body;
    QPolygon pointer;
    if (!mArrowBottom) {
        body = QRect(0, m, w, h - m);
        pointer << QPoint(c - a, m) << QPoint(c + a, m) << QPoint(c, 0);
    } else {
        body = QRect(0, 0, w, h - m);
        pointer << QPoint(c - a, h - m) << QPoint(c + a, h - m) << QPoint(c, h);
    }
    painter.drawRect(body);
    painter.drawPolygon(pointer, Qt::OddEvenFill);
    painter.setPen(QPen(QColor(0, 0, 0, 255), 1));
    if (!mArrowBottom) {
        painter.drawLine(0, h, w, h);
        painter.drawLine(w, m, w, h);
    } else {
        painter.drawLine(0, 0, w, 0);
        painter.drawLine(w, 0, w, h - m);
    }
}
