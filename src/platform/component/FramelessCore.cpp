/*
 * Turns forwarded mouse points into window moves and resizes. press fixes the gesture, its edges
 * and the start rectangle; drag works out each geometry from that start, not from the previous
 * step, so clamping adds no drift; release clears the gesture. Maximising is a plain setGeometry
 * with the old rectangle kept for restore, and while it lasts press starts nothing.
 */
#include "src/platform/component/FramelessCore.h"

#include <algorithm>

#include <QScreen>
#include <QWidget>

#include "src/platform/component/DpiScaling.h"

FramelessCore::FramelessCore(QWidget* window) : mWindow(window) {}

// With a border of 8 and a width of 100, x up to 7 is left and x from 92 is right. Both axes are
// tested, so a corner sets two bits: EdgeLeft | EdgeTop = 3.
int FramelessCore::edgesAt(const QPoint& local) const {
    if (mResizeDisabled || mMax || mBorder <= 0) return EdgeNone;
    int edges = EdgeNone;
    if (local.x() < mBorder) edges |= EdgeLeft;
    if (local.x() >= mWindow->width() - mBorder) edges |= EdgeRight;
    if (local.y() < mBorder) edges |= EdgeTop;
    if (local.y() >= mWindow->height() - mBorder) edges |= EdgeBottom;
    return edges;
}

FramelessCore::Action FramelessCore::press(const QPoint& local, const QPoint& global, bool inHead) {
    mAction = NoAction;
    mEdges = edgesAt(local);
    if (mEdges != EdgeNone) {
        // Edges win over the head, so the head's topmost strip resizes instead of moving.
        mAction = Resizing;
    } else if (inHead && !mMoveDisabled && !mMax) {
        mAction = Moving;
    }
    mPressGlobal = global;
    mPressGeometry = mWindow->geometry();
    return mAction;
}

bool FramelessCore::drag(const QPoint& global) {
    if (mAction == NoAction) return false;
    const QPoint delta = global - mPressGlobal;
    if (mAction == Moving) {
        mWindow->move(mPressGeometry.topLeft() + delta);
        return true;
    }
    QRect r = mPressGeometry;
    const QSize minimum = mWindow->minimumSize();
    const QSize maximum = mWindow->maximumSize();
    // Each edge moves with the mouse until the size reaches its bounds; the opposite edge stays.
    if (mEdges & EdgeLeft) {
        const int w = std::clamp(r.width() - delta.x(), minimum.width(), maximum.width());
        // QRect::right() is left + width - 1, hence the + 1. Left 100 and width 200 give right
        // 299; a drag of +50 makes w 150 and the new left 299 + 1 - 150 = 150.
        r.setLeft(r.right() + 1 - w);
    }
    if (mEdges & EdgeRight) r.setWidth(std::clamp(r.width() + delta.x(), minimum.width(), maximum.width()));
    if (mEdges & EdgeTop) {
        const int h = std::clamp(r.height() - delta.y(), minimum.height(), maximum.height());
        r.setTop(r.bottom() + 1 - h);
    }
    if (mEdges & EdgeBottom)
        r.setHeight(std::clamp(r.height() + delta.y(), minimum.height(), maximum.height()));
    if (r != mWindow->geometry()) mWindow->setGeometry(r);
    return true;
}

FramelessCore::Action FramelessCore::release() {
    const Action done = mAction;
    mAction = NoAction;
    mEdges = EdgeNone;
    return done;
}

void FramelessCore::updateCursor(const QPoint& local) {
    // The cursor keeps its shape during a gesture, even when the pointer leaves the band.
    if (mCursorDisabled || mAction != NoAction) return;
    const int edges = edgesAt(local);
    const bool diagonalMain = edges == (EdgeLeft | EdgeTop) || edges == (EdgeRight | EdgeBottom);
    const bool diagonalOther = edges == (EdgeRight | EdgeTop) || edges == (EdgeLeft | EdgeBottom);
    if (diagonalMain)
        mWindow->setCursor(Qt::SizeFDiagCursor);
    else if (diagonalOther)
        mWindow->setCursor(Qt::SizeBDiagCursor);
    else if (edges & (EdgeLeft | EdgeRight))
        mWindow->setCursor(Qt::SizeHorCursor);
    else if (edges & (EdgeTop | EdgeBottom))
        mWindow->setCursor(Qt::SizeVerCursor);
    else
        mWindow->unsetCursor();
}

// After this, drag returns false until the next press.
void FramelessCore::initMoveLastPoint() {
    mPressGeometry = mWindow->geometry();
    mAction = NoAction;
}

void FramelessCore::maximize() {
    if (mMax) return;
    // Saved before the window grows; the early return above keeps a second call from replacing it
    // with the maximised rectangle.
    mNormalGeometry = mWindow->geometry();
    mMax = true;
    QScreen* screen = screenOfWindow();
    if (screen) mWindow->setGeometry(screen->availableGeometry());
}

void FramelessCore::restore() {
    if (!mMax) return;
    mMax = false;
    mWindow->setGeometry(mNormalGeometry);
}

QScreen* FramelessCore::screenOfWindow() const {
    return DpiScaling::screenAt(mWindow->geometry().center());
}
