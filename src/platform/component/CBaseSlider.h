#pragma once
// A painted slider over a double range with a page step. Positions run along the slider's axis
// from the handle's half width to the length less that half width (vertical sliders count from
// the bottom). A drag reports valueStartChange, valueChanged per move and valueEndChanged.

#include <QColor>

#include "src/platform/component/UpdateInterfaceWidget.h"

class QPainter;

class CBaseSlider : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit CBaseSlider(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

    void updateUI(const double& scale) override;

    void setRange(double minimum, double maximum);
    double getMinimum() const { return mMin; }
    double getMaximum() const { return mMax; }
    void setPageStep(double step) { mPageStep = step; }
    double getPageStep() const { return mPageStep; }
    // Sets the value clamped to the range; valueChanged only when emitSignal is set.
    void setValue(double value, bool emitSignal = false);
    double getValue() const { return mValue; }
    Qt::Orientation orientation() const { return mOrientation; }
    void setSliderH(int height);
    int getSliderH() const { return mBarH; }
    void setSliderHandWidth(int width);
    int getSliderHandWidth() const { return mHandW; }
    void setSliderHandHeight(int height);
    int getSliderHandHeight() const { return mHandH; }

    // Pixel position of a value along the axis.
    int valueToPosX(double value) const;
    // Value at a pixel position along the axis, clamped to the range.
    double posXToValue(int pos) const;
    // The position of the page-step value nearest to pos (pos itself without a page step).
    virtual int posAbsorption(int pos) const;

signals:
    void valueStartChange(double value);
    void valueChanged(double value);
    void valueEndChanged(double value, bool changed);

protected:
    // Paints the groove and the handle; subclasses draw their own look.
    virtual void printSlider(QPainter& painter);
    int axisLength() const;
    int handLength() const;
    int axisPos(const QPoint& point) const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    double mMin = 0;
    double mMax = 100;
    double mPageStep = 0;
    double mValue = 0;
    double mStartValue = 0;
    bool mDragging = false;
    Qt::Orientation mOrientation;
    int mBarH = 4;
    int mHandW = 10;
    int mHandH = 10;
};
