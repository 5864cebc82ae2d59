#pragma once
// What both frameless windows share: moving by the head, resizing by the border band, the
// resize cursor, a maximise of our own (no window manager needed) and the screen the window
// stands on. The owning widget forwards its mouse events and calls its hooks from the results.

#include <QPoint>
#include <QRect>

class QScreen;
class QWidget;

class FramelessCore {
public:
    enum Edge { EdgeNone = 0, EdgeLeft = 1, EdgeTop = 2, EdgeRight = 4, EdgeBottom = 8 };
    enum Action { NoAction, Moving, Resizing };

    explicit FramelessCore(QWidget* window);

    void setBorderWidth(int width) { mBorder = width; }
    int borderWidth() const { return mBorder; }
    void setResizeDisabled(bool disabled) { mResizeDisabled = disabled; }
    bool isResizeDisabled() const { return mResizeDisabled; }
    void setMoveDisabled(bool disabled) { mMoveDisabled = disabled; }
    bool isMoveDisabled() const { return mMoveDisabled; }
    void setCursorDisabled(bool disabled) { mCursorDisabled = disabled; }

    // The edges under a point of the window (none while resizing is off or maximised).
    int edgesAt(const QPoint& local) const;
    // Starts a resize on an edge, or a move when the point is in the head.
    Action press(const QPoint& local, const QPoint& global, bool inHead);
    // Follows the mouse; true when it moved or resized the window.
    bool drag(const QPoint& global);
    // Ends the gesture and tells which one it was.
    Action release();
    Action current() const { return mAction; }
    void updateCursor(const QPoint& local);
    // Forgets the gesture's start point, so the next move starts from where the window is.
    void initMoveLastPoint();

    bool isMax() const { return mMax; }
    // Fills the available area of the window's screen; restore goes back to the rectangle before.
    void maximize();
    void restore();

    // The screen holding the window's centre.
    QScreen* screenOfWindow() const;

private:
    QWidget* mWindow;
    int mBorder = 8;
    bool mResizeDisabled = false;
    bool mMoveDisabled = false;
    bool mCursorDisabled = false;
    Action mAction = NoAction;
    int mEdges = EdgeNone;
    QPoint mPressGlobal;
    QRect mPressGeometry;
    bool mMax = false;
    QRect mNormalGeometry;
};
