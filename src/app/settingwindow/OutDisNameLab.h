#pragma once
// One chip of the output-name strip: the display text of one name part, drawn as a rounded
// label. A press and a sideways move of more than 3 pixels make it a drag, reported to the strip
// with the pointer position and the x the chip should take; the release ends the drag.

#include <QPoint>

#include "src/app/services/OutPixItem.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class OutDisNameCtn;

class OutDisNameLab : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    OutDisNameLab(const OutPixItem& item, OutDisNameCtn* parent);

    void initLabHeight(int height);
    void updateLabStyle();
    void updateUI(const double& scale) override;

    const OutPixItem& item() const { return mItem; }
    int type() const { return mItem.type; }
    bool isHovered() const { return mHovered; }
    bool isDragging() const { return mDragging; }

signals:
    void sendDisLabMovePoint(bool start, QPoint point, int move);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int mWidth = 0;
    int mHeight = 0;
    OutPixItem mItem;
    bool mHovered = false;
    bool mDragStyled = false;
    int mPressX = 0;
    QPoint mPressCursor;
    bool mDragging = false;
};
