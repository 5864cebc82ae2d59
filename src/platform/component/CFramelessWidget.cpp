/*
 * Gives a borderless top-level window its own moving, resizing, maximising and display scaling.
 * Left-button events go to mCore, which keeps track of the running action, while mDpi holds the
 * current screen and signals its scale. A new scale passes through setScaleFactor to the window's
 * sizes, its children and then the subclass hook. Design sizes are stored unscaled and scaled
 * afresh each time, so rounding does not build up over screen changes.
 */
#include "src/platform/component/CFramelessWidget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include "src/platform/component/ComponentFunctions.h"
#include "src/platform/component/DpiScaling.h"
#include "src/platform/component/FramelessCore.h"
#include "src/platform/component/UpdateInterface.h"

CFramelessWidget::CFramelessWidget(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      mCore(std::make_unique<FramelessCore>(this)),
      mDpi(new DpiScaling(true, this)) {
    // Read directly, since the connection below is made too late to deliver the scale the object
    // started with.
    mScale = mDpi->getCurScale();
    // Without tracking, moves arrive only while a button is held and updateCursor could not show
    // the resize cursors on hover.
    setMouseTracking(true);
    connect(mDpi, &DpiScaling::dpiScalingChange, this, &CFramelessWidget::onDpiScalingChange);
}

CFramelessWidget::~CFramelessWidget() = default;

void CFramelessWidget::setDisWidgetRect(bool disabled) {
    mCore->setMoveDisabled(disabled);
}

void CFramelessWidget::setDisWidgetSizeChange(bool disabled) {
    mSizeChangeDisabled = disabled;
    mCore->setResizeDisabled(disabled);
    // A disabled size change outranks the maximised state in what the button is told.
    emit upMaxBtnState(disabled ? MaxDisabled : (mCore->isMax() ? MaxMaximized : MaxNormal));
}

bool CFramelessWidget::isWidgetSizeChangeDisabled() const {
    return mSizeChangeDisabled;
}

void CFramelessWidget::setDisMouseCursor(bool disabled) {
    mCore->setCursorDisabled(disabled);
}

void CFramelessWidget::setWidgetSize(int width, int height) {
    mDesignSize = QSize(width, height);
    applySizes();
}

void CFramelessWidget::setWidgetMiniSize(int width, int height) {
    mDesignMinSize = QSize(width, height);
    applySizes();
}

void CFramelessWidget::setHeadWidgetH(int height) {
    mHeadH = height;
}

int CFramelessWidget::getHeadWidgetH() const {
    return mHeadH;
}

int CFramelessWidget::headHeightPx() const {
    return scaledLength(mHeadH, mScale);
}

void CFramelessWidget::setResizeBorder(int width) {
    mCore->setBorderWidth(width);
}

QScreen* CFramelessWidget::getCurScreen() const {
    return mDpi->getCurScreen();
}

void CFramelessWidget::setCurScreen(QScreen* screen) {
    mDpi->setCurScreen(screen);
}

QScreen* CFramelessWidget::getCurScreenByPos(const QPoint& globalPos) {
    return DpiScaling::screenAt(globalPos);
}

void CFramelessWidget::initMoveLastPoint() {
    mCore->initMoveLastPoint();
}

void CFramelessWidget::setIgnoreDPI(bool ignore) {
    // Set before the call, because setScaleFactor itself forces 1.0 while the flag is on.
    mIgnoreDpi = ignore;
    setScaleFactor(ignore ? 1.0 : mDpi->getCurScale());
}

bool CFramelessWidget::widgetIsMax() const {
    return mCore->isMax();
}

void CFramelessWidget::setScaleFactor(double scale) {
    if (mIgnoreDpi) scale = 1.0;
    // A zero or negative scale is dropped and the last one stays in force.
    if (scale <= 0) return;
    mScale = scale;
    applySizes();
    UpdateInterface::updateChildren(this, mScale);
    // Runs after the window and its children have the new scale, so an override can lay out with
    // final sizes.
    subWidgetDpiChange();
    update();
}

void CFramelessWidget::onDpiScalingChange(qreal scale) {
    setScaleFactor(scale);
}

void CFramelessWidget::applySizes() {
    // A size never set is an invalid QSize and is skipped. The minimum goes first because resize
    // is bounded by it, and a maximised window keeps its size.
    if (mDesignMinSize.isValid())
        setMinimumSize(scaledLength(mDesignMinSize.width(), mScale),
                       scaledLength(mDesignMinSize.height(), mScale));
    if (mDesignSize.isValid() && !mCore->isMax())
        resize(scaledLength(mDesignSize.width(), mScale), scaledLength(mDesignSize.height(), mScale));
}

void CFramelessWidget::maxBtnClicked() {
    if (mSizeChangeDisabled) return;
    if (mCore->isMax()) {
        mCore->restore();
        emit upMaxBtnState(MaxNormal);
    } else {
        mCore->maximize();
        emit upMaxBtnState(MaxMaximized);
    }
}

// Empty hooks for subclasses, called from the event handlers and setScaleFactor, so a subclass
// overrides just those it needs.
void CFramelessWidget::subMousePress(QMouseEvent* /*event*/) {}
void CFramelessWidget::subMouseMove(QMouseEvent* /*event*/) {}
void CFramelessWidget::subMouseRelese(QMouseEvent* /*event*/) {}
void CFramelessWidget::subKeyEvent(QKeyEvent* /*event*/) {}
void CFramelessWidget::widgetMovePress() {}
void CFramelessWidget::widgetMoveRelease() {}
void CFramelessWidget::widgetShowTop() {}
void CFramelessWidget::widgetClose() {}
void CFramelessWidget::subWidgetSizeChange() {}
void CFramelessWidget::subWidgetDpiChange() {}

QRect CFramelessWidget::headArea() const {
    return QRect(0, 0, width(), headHeightPx());
}

void CFramelessWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint local = event->position().toPoint();
        // The core is told whether the press fell in the head area; a subclass hears of it through
        // widgetMovePress only if a move began.
        const auto action =
            mCore->press(local, event->globalPosition().toPoint(), headArea().contains(local));
        if (action == FramelessCore::Moving) widgetMovePress();
    }
    subMousePress(event);
    event->accept();
}

void CFramelessWidget::mouseMoveEvent(QMouseEvent* event) {
    // Dragging needs both a running action and the left button still down; otherwise the move just
    // refreshes the cursor.
    if (mCore->current() != FramelessCore::NoAction && (event->buttons() & Qt::LeftButton)) {
        mCore->drag(event->globalPosition().toPoint());
    } else {
        mCore->updateCursor(event->position().toPoint());
    }
    subMouseMove(event);
    event->accept();
}

void CFramelessWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const auto action = mCore->release();
        if (action == FramelessCore::Moving) {
            // The screen is taken over only once the move ends, so the window does not rescale
            // under the mouse halfway through a drag.
            setCurScreen(mCore->screenOfWindow());
            widgetMoveRelease();
        }
    }
    subMouseRelese(event);
    event->accept();
}

void CFramelessWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && headArea().contains(event->position().toPoint()))
        maxBtnClicked();
    event->accept();
}

void CFramelessWidget::keyPressEvent(QKeyEvent* event) {
    // No window manager turns Alt+F4 into a close here: the window does it itself.
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        close();
        return;
    }
    subKeyEvent(event);
}

void CFramelessWidget::keyReleaseEvent(QKeyEvent* event) {
    // Presses and releases share one hook, so an override has to check the event type, as
    // CBaseDialog does for Escape.
    subKeyEvent(event);
}

void CFramelessWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    subWidgetSizeChange();
}

void CFramelessWidget::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A window moved by code onto another screen takes that screen's scale too.
    if (mCore->current() == FramelessCore::NoAction && isVisible()) setCurScreen(mCore->screenOfWindow());
}

void CFramelessWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    widgetShowTop();
}

void CFramelessWidget::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The hook runs only for a close that goes through; CBaseDialog relies on it to end its loop.
    if (event->isAccepted()) widgetClose();
}
