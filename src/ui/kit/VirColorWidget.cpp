/*
 * Covers a screen with its own screenshot and draws a magnifier with the colour under the pointer
 * on top. setScreen supplies the picture, position and scale, and setSample supplies the point,
 * the zoomed pixmap and the colour; both store their data and request a repaint. Mouse and Escape
 * events go to mOwner, so the widget itself does not decide what a click means.
 */
#include "src/ui/kit/VirColorWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/ColorAbsorption.h"

VirColorWidget::VirColorWidget(const QPixmap& shot, const QRect& screenRect, bool /*flag*/, QWidget* parent)
    : CBaseDialog(parent), mShot(shot), mScreenRect(screenRect) {
    setDisWidgetSizeChange(true);
    setDisWidgetRect(false);
    setDisMouseCursor(true);
    setIgnoreDPI(true);
    setMaxAndCloseHide(true);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::X11BypassWindowManagerHint);
    // Without tracking, move events arrive only while a button is held, and the owner would not
    // hear of plain pointer movement.
    setMouseTracking(true);
    setGeometry(screenRect);
    updateCursor();
}

// The hot spot grows with the icon so that it stays on the same part of the drawing: (2, 20) at
// scale 1, (3, 30) at scale 1.5.
void VirColorWidget::updateCursor() {
    setCursor(QCursor(svg2Pixmap(QStringLiteral(":/res/svg/xiguan.svg"), mScale), static_cast<int>(2 * mScale),
                      static_cast<int>(20 * mScale)));
}

void VirColorWidget::enterEvent(QEnterEvent* event) {
    updateCursor();
    CBaseDialog::enterEvent(event);
}

void VirColorWidget::subWidgetDpiChange() {
    updateCursor();
}

// The scale is stored before updateCursor runs because the cursor is drawn from mScale. The last
// sample is kept; paintEvent leaves it out if it lies outside the new screen.
void VirColorWidget::setScreen(const QPixmap& shot, const QRect& rect, double scale) {
    if (scale != mScale) {
        mScale = scale;
        updateCursor();
    }
    mShot = shot;
    mScreenRect = rect;
    setGeometry(rect);
    update();
}

// The coordinates are relative to the widget's top left corner, not to the desktop.
void VirColorWidget::setSample(int x, int y, const QPixmap& zoom, const QColor& colour) {
    mHasSample = true;
    mSampleX = x;
    mSampleY = y;
    mSampleColour = colour;
    mZoom = zoom;
    update();
}

QString VirColorWidget::rgbText(const QColor& c) {
    return QStringLiteral("RGB:(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Qt reports saturation and lightness as 0 to 255; they are shown as percentages with the fraction
// cut off. Qt gives greys a hue of -1, so (128,128,128) reads "HSL:(-1,0,50)".
QString VirColorWidget::hslText(const QColor& c) {
    int h = 0;
    int s = 0;
    int l = 0;
    c.getHsl(&h, &s, &l);
    return QStringLiteral("HSL:(%1,%2,%3)").arg(h).arg(static_cast<int>(s / 255.0 * 100)).arg(static_cast<int>(l / 255.0 * 100));
}

// The box prefers the lower right of the point and flips at the screen edges. At scale 1 on 1920 x
// 1080, the point (1900, 1000) would reach x = 1990, so the box starts at 1810; below, it would
// reach 1008 + 60 + 40 = 1108, so it moves up to y = 872, leaving room for the text strip above
// the point.
QRect VirColorWidget::magnifierBox(int x, int y, int w, int h, double s) {
    const int boxW = static_cast<int>(90 * s);
    const int boxH = static_cast<int>(60 * s);
    const int bx = x + boxW > w ? x - boxW : x;
    int by = static_cast<int>(8 * s + y);
    if (by + boxH + 40 * s > h) by = static_cast<int>(y - boxH - 68 * s);
    return QRect(bx, by, boxW, boxH);
}

void VirColorWidget::paintEvent(QPaintEvent* /*event*/) {
    const double s = mScale;
    QPainter painter(this);
    painter.drawPixmap(rect(), mShot);
    if (!mHasSample || !QRect(0, 0, mScreenRect.width(), mScreenRect.height()).contains(mSampleX, mSampleY)) return;
    const QRect box = magnifierBox(mSampleX, mSampleY, width(), height(), s);
    const int bx = box.x();
    const int by = box.y();
    const int boxW = box.width();
    const int boxH = box.height();
    QPen frame(QColor(255, 255, 255));
    // Scales below 1 would truncate to 0, so the width is held at one pixel or more.
    frame.setWidth(std::max(1, static_cast<int>(s)));
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(static_cast<int>(bx - s), static_cast<int>(by - s), static_cast<int>(2 * s + boxW),
                           static_cast<int>(2 * s + boxH)));
    // Set only after the screenshot is drawn, so smoothing affects the zoomed picture alone.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawPixmap(QRect(bx, by, boxW, boxH), mZoom);
    QPen cross(QColor(60, 165, 213));
    cross.setWidth(std::max(1, static_cast<int>(2 * s)));
    painter.setPen(cross);
    const double cy = (boxH - 2 * s) * 0.5 + by;
    const double cx = (boxW - 2 * s) * 0.5 + bx;
    painter.drawLine(QPointF(bx, cy), QPointF(bx + boxW, cy));
    painter.drawLine(QPointF(cx, by), QPointF(cx, by + boxH));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRect(QRect(static_cast<int>(bx - s), static_cast<int>(by + boxH + 2 * s), static_cast<int>(2 * s + boxW),
                           static_cast<int>(40 * s)));
    // Turned on late so that the frame and cross lines above are drawn without antialiasing.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing, true);
    QFont font = painter.font();
    font.setPixelSize(std::max(1, static_cast<int>(10 * s)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(static_cast<int>(2 * s + bx), static_cast<int>(6 * s + by + boxH), boxW, static_cast<int>(16 * s)),
                     Qt::AlignLeft | Qt::AlignVCenter, rgbText(mSampleColour));
    const QString hsl = hslText(mSampleColour);
    painter.drawText(QRect(static_cast<int>(2 * s + bx), static_cast<int>(22 * s + by + boxH),
                           painter.fontMetrics().horizontalAdvance(hsl), static_cast<int>(16 * s)),
                     Qt::AlignLeft | Qt::AlignVCenter, hsl);
}

void VirColorWidget::mousePressEvent(QMouseEvent* event) {
    if (!mOwner) return;
    const QPoint global = event->globalPosition().toPoint();
    // Other buttons are accepted but not reported. The third argument marks a press and the fourth
    // the right button; mouseMoveEvent passes false for both.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        mOwner->onMouse(global.x(), global.y(), true, event->button() == Qt::RightButton);
    }
    event->accept();
}

void VirColorWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!mOwner) return;
    const QPoint global = event->globalPosition().toPoint();
    mOwner->onMouse(global.x(), global.y(), false, false);
    event->accept();
}

void VirColorWidget::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

// Qt sends this instead of a second press, so the second click of a fast pair does not reach the
// owner.
void VirColorWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void VirColorWidget::subKeyEvent(QKeyEvent* event) {
    // The cover window has no close button; Escape cancels the run.
    if (event->type() == QEvent::KeyPress && event->key() == Qt::Key_Escape && mOwner) mOwner->cancelRun();
}
