#pragma once
// The small round dial for a gradient's angle: pressing or dragging points the handle at the
// pointer; the angle is whole degrees 0-359, clockwise from 3 o'clock.

#include <QColor>

#include "src/platform/component/UpdateInterfaceWidget.h"

class ColorAngle : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit ColorAngle(QWidget* parent);

    void setAngle(int angle);
    int angle() const { return mAngle; }
    void updateUI(const double& scale) override;
    QPoint centre() const;
    // The angle a pointer position stands for.
    int angleAt(const QPoint& pos) const;

signals:
    void angleStartChanged();
    void angleValueChanged(int value);
    void angleEndChanged(bool changed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintDial();

    QColor mHandleColor{142, 142, 142};
    bool mPressed = false;
    bool mDragging = false;
    int mStartAngle = 0;
    int mAngle = 0;
};
