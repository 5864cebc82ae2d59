#pragma once
// A scroll area whose content can also be dragged with the left button, like a touch list. A drag
// starts once the pointer has moved 8 pixels from the press (while the area has the keyboard
// focus); from then on the content follows the pointer.

#include <QPoint>
#include <QScrollArea>

class CScrollArea : public QScrollArea {
    Q_OBJECT
public:
    CScrollArea(QWidget* parent, bool hideBars);

    // 1 both directions, 2 vertical (default), 3 horizontal, anything else no drag scrolling.
    void setDragDirection(int direction) { mDragDirection = direction; }
    int dragDirection() const { return mDragDirection; }
    bool isDragging() const { return mDragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int mDragDirection = 2;
    bool mPressed = false;
    QPoint mLastGlobalPos;
    bool mDragging = false;
    bool mHideBars;
};
