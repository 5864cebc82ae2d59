#pragma once
// A round dial for a rotation angle that keeps counting whole turns: degrees clockwise from
// 12 o'clock (past 359 goes on to 361, below 0 to negative values). The knob snaps to the four
// right angles within a few degrees.

#include "src/platform/component/UpdateInterfaceWidget.h"

class ProAngleCtn : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit ProAngleCtn(QWidget* parent);

    void setAngle(double value);
    double value() const { return mValue; }
    int turns() const { return mTurns; }
    double dialAngle() const { return mDialAngle; }
    void updateUI(const double& scale) override;
    QPointF centre() const;
    static double snapAngle(double x);

signals:
    void angleStartChanged();
    void angleValueChanged(double value);
    void angleEndChanged(bool changed);

private slots:
    void onWindowUnBlocked();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double angleFromPoint(const QPoint& pos);
    void follow(const QPoint& pos);

    bool mPressed = false;
    double mStartValue = 0;
    double mDialAngle = 0;
    double mValue = 0;
    int mTurns = 0;
    bool mDragging = false;
    bool mChanged = false;
};
