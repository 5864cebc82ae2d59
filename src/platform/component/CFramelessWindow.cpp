/*
 * Runs a main window without a system frame: mouse gestures, maximising, screen scale and closing
 * are handled here and passed on to subclass hooks. Mouse events arrive by two roads, from the
 * head through eventFilter and from the window's own handlers, and both drive one FramelessCore,
 * whose current gesture decides what a move or release means. DpiScaling supplies the screen and
 * scale, and its signal leads to setScaleFactor. Two flags, mCheckOnClose and mApplyingState, are
 * raised around calls that come back into closeEvent and changeEvent, so those can tell who
 * started them.
 */
#include "src/platform/component/CFramelessWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include "src/platform/component/ComponentFunctions.h"
#include "src/platform/component/DpiScaling.h"
#include "src/platform/component/FramelessCore.h"

CFramelessWindow::CFramelessWindow(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::FramelessWindowHint),
      mCore(std::make_unique<FramelessCore>(this)),
      mDpi(new DpiScaling(true, this)) {
    // The scale is read directly instead of through setScaleFactor, because a virtual hook called
    // from a constructor would not reach the subclass.
    mScale = mDpi->getCurScale();
    // Without tracking, moves arrive only while a button is down, and mouseMoveEvent could not
    // update the cursor over the border.
    setMouseTracking(true);
    setResizeBorderWidth(4);
    connect(mDpi, &DpiScaling::dpiScalingChange, this, &CFramelessWindow::onDpiScalingChange);
}

// Defined here because the header only forward declares FramelessCore, and unique_ptr needs the
// complete type to delete it.
CFramelessWindow::~CFramelessWindow() = default;

// Passing null leaves the window without a head. The window does not own the head, and the old one
// must still exist when it is replaced, since its filter is removed through the stored pointer.
void CFramelessWindow::setHeadWidget(QWidget* head) {
    if (mHead) mHead->removeEventFilter(this);
    mHead = head;
    if (mHead) mHead->installEventFilter(this);
}

// Band and margins must stay equal: the margin keeps child widgets off the band, so presses there
// reach the window itself.
void CFramelessWindow::setResizeBorderWidth(int width) {
    mCore->setBorderWidth(width);
    setContentsMargins(width, width, width, width);
}

// A caller may pass null for any side it does not need.
void CFramelessWindow::getContentsMargins(int* left, int* top, int* right, int* bottom) const {
    const QMargins m = contentsMargins();
    if (left) *left = m.left();
    if (top) *top = m.top();
    if (right) *right = m.right();
    if (bottom) *bottom = m.bottom();
}

void CFramelessWindow::setWindowMinSize(int width, int height) {
    mDesignMin = QSize(width, height);
    applyMinSize();
}

// A default QSize is invalid, so no minimum is imposed until setWindowMinSize has run. A design
// minimum of 800 by 600 at scale 1.5 becomes 1200 by 900.
void CFramelessWindow::applyMinSize() {
    if (mDesignMin.isValid())
        setMinimumSize(scaledLength(mDesignMin.width(), mScale), scaledLength(mDesignMin.height(), mScale));
}

QRect CFramelessWindow::getScreenAvailableGeometry() const {
    return mDpi->getCurScreenAvailableRect();
}

void CFramelessWindow::initWindowDpi(const QPoint& globalPos) {
    mDpi->setCurScreen(DpiScaling::screenAt(globalPos));
    // Read back after the screen is set, so the minimum size is right whether or not the change of
    // screen was signalled.
    mScale = mDpi->getCurScale();
    applyMinSize();
}

QScreen* CFramelessWindow::getCurScreen() const {
    return mDpi->getCurScreen();
}

void CFramelessWindow::setCurScreen(QScreen* screen) {
    mDpi->setCurScreen(screen);
}

void CFramelessWindow::initMoveLastPoint() {
    mCore->initMoveLastPoint();
}

void CFramelessWindow::setScaleFactor(double scale) {
    // A zero or negative scale is dropped and the previous one stays in force.
    if (scale <= 0) return;
    mScale = scale;
    applyMinSize();
    // Called last, so the hook already sees the new scale and minimum size.
    windowDpiChanged();
}

void CFramelessWindow::onDpiScalingChange(qreal scale) {
    setScaleFactor(scale);
}

bool CFramelessWindow::widgetIsMax() const {
    return mCore->isMax();
}

void CFramelessWindow::setWindowMax(bool maximised) {
    // Makes repeated requests harmless: windowMaxChanged runs only when the state really flips.
    if (maximised == mCore->isMax()) return;
    if (maximised)
        mCore->maximize();
    else
        mCore->restore();
    // Qt's own state follows (setting the geometry clears it), so showNormal and showMaximized
    // are changes from here on too.
    const Qt::WindowStates states = windowState();
    // Only the maximised bit is touched; the other state bits are carried over.
    const Qt::WindowStates wanted =
        maximised ? (states | Qt::WindowMaximized) : (states & ~Qt::WindowMaximized);
    if (wanted != states) {
        // setWindowState sends a state change event back to changeEvent before it returns; the
        // flag makes that handler leave it alone.
        mApplyingState = true;
        setWindowState(wanted);
        mApplyingState = false;
    }
    windowMaxChanged(maximised ? 1 : 0);
}

void CFramelessWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // showMaximized and showNormal reach a frameless window as state changes; no window manager
    // may be there to act on them, so the window fills or leaves the screen's area itself.
    if (event->type() != QEvent::WindowStateChange || isMinimized() || mApplyingState) return;
    // Minimising is filtered out above, so a maximised window keeps its maximised state while it
    // is minimised.
    setWindowMax(windowState().testFlag(Qt::WindowMaximized));
}

void CFramelessWindow::setWindowDisChanged(bool start, bool disMain) {
    // Locks only when both arguments are true; a call with start false unlocks, whatever disMain
    // is. The flag is kept as well because a double click on the head maximises without asking the
    // core's move and resize locks.
    mChangeDisabled = start && disMain;
    mCore->setMoveDisabled(mChangeDisabled);
    mCore->setResizeDisabled(mChangeDisabled);
}

void CFramelessWindow::setWindowIcoProcess(int /*value*/, int /*maximum*/) {}
void CFramelessWindow::setWindowIcoState(int /*state*/) {}

void CFramelessWindow::windowReLayout() {}
void CFramelessWindow::windowDpiChanged() {}
void CFramelessWindow::windowScreenChanged() {}
void CFramelessWindow::windowMaxChanged(int /*state*/) {}
void CFramelessWindow::subWidgetKeyPress(QKeyEvent* /*event*/) {}
void CFramelessWindow::subWidgetBlocked(bool /*blocked*/) {}
// By default nothing objects to closing; a subclass returns false to keep the window open.
bool CFramelessWindow::windowCloseCheck() {
    return true;
}
void CFramelessWindow::windowClose() {}
// False means the event was not consumed and goes on to QMainWindow.
bool CFramelessWindow::otherEventFilter(QObject* /*watched*/, QEvent* /*event*/) {
    return false;
}

void CFramelessWindow::windowSysClose() {
    // close() delivers closeEvent before it returns, so the flag covers exactly this one close and
    // a later close from code is not asked about.
    mCheckOnClose = true;
    close();
    mCheckOnClose = false;
}

void CFramelessWindow::windowMoveBegin() {}
void CFramelessWindow::windowMoved() {}
void CFramelessWindow::windowActivatChanged(bool /*active*/) {}

bool CFramelessWindow::handleHeadMouse(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The event's local position is relative to the head, so the window position is derived from
    // the global one.
    const QPoint global = mouse->globalPosition().toPoint();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() != Qt::LeftButton) return false;
            if (mCore->press(mapFromGlobal(global), global, true) == FramelessCore::Moving) windowMoveBegin();
            // Taken here, so the head keeps the mouse for the rest of the gesture.
            return mCore->current() != FramelessCore::NoAction;
        case QEvent::MouseMove:
            // Requiring the left button as well keeps a move without it from dragging the window.
            if (mCore->current() == FramelessCore::NoAction || !(mouse->buttons() & Qt::LeftButton))
                return false;
            mCore->drag(global);
            if (mCore->current() == FramelessCore::Moving) windowMoved();
            return true;
        case QEvent::MouseButtonRelease:
            if (mouse->button() != Qt::LeftButton || mCore->current() == FramelessCore::NoAction)
                return false;
            // moveEvent ignores screen changes during a gesture, so the new screen is taken once
            // here, when the move ends.
            if (mCore->release() == FramelessCore::Moving) setCurScreen(mCore->screenOfWindow());
            return true;
        case QEvent::MouseButtonDblClick:
            if (mouse->button() == Qt::LeftButton && !mChangeDisabled) setWindowMax(!mCore->isMax());
            // Double clicks are consumed even when the button is wrong or changes are locked.
            return true;
        default:
            return false;
    }
}

bool CFramelessWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mHead) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                // Head events that are not taken fall through to otherEventFilter, so the subclass
                // can still see them.
                if (handleHeadMouse(event)) return true;
                break;
            default:
                break;
        }
    }
    if (otherEventFilter(watched, event)) return true;
    return QMainWindow::eventFilter(watched, event);
}

bool CFramelessWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::WindowBlocked:
            subWidgetBlocked(true);
            break;
        case QEvent::WindowUnblocked:
            subWidgetBlocked(false);
            break;
        case QEvent::ActivationChange:
            windowActivatChanged(isActiveWindow());
            break;
        default:
            break;
    }
    return QMainWindow::event(event);
}

// Presses that reach the window itself pass false to the core, where the head passes true, and
// windowMoveBegin is not called on this road.
void CFramelessWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        mCore->press(event->position().toPoint(), event->globalPosition().toPoint(), false);
    event->accept();
}

void CFramelessWindow::mouseMoveEvent(QMouseEvent* event) {
    // During a left button gesture the move drags; otherwise it only refreshes the cursor for the
    // position.
    if (mCore->current() != FramelessCore::NoAction && (event->buttons() & Qt::LeftButton)) {
        mCore->drag(event->globalPosition().toPoint());
        if (mCore->current() == FramelessCore::Moving) windowMoved();
    } else
        mCore->updateCursor(event->position().toPoint());
    event->accept();
}

void CFramelessWindow::mouseReleaseEvent(QMouseEvent* event) {
    // The button is tested first, so releasing another button does not end the gesture.
    if (event->button() == Qt::LeftButton && mCore->release() == FramelessCore::Moving)
        setCurScreen(mCore->screenOfWindow());
    event->accept();
}

// Alt+F4 goes through windowSysClose so that the close check is asked. Other keys go to the hook
// alone, not to QMainWindow.
void CFramelessWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        windowSysClose();
        return;
    }
    subWidgetKeyPress(event);
}

void CFramelessWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    windowReLayout();
}

void CFramelessWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Moves made before the window is shown, or in the middle of a gesture, do not change the
    // screen.
    if (mCore->current() == FramelessCore::NoAction && isVisible()) {
        QScreen* before = getCurScreen();
        setCurScreen(mCore->screenOfWindow());
        if (getCurScreen() != before) windowScreenChanged();
    }
}

void CFramelessWindow::closeEvent(QCloseEvent* event) {
    // A close from the window system, or Alt+F4, asks first; a close from code was decided already.
    if ((event->spontaneous() || mCheckOnClose) && !windowCloseCheck()) {
        // Ignoring the event keeps the window open, and windowClose is not run.
        event->ignore();
        return;
    }
    event->accept();
    windowClose();
}
