#pragma once
// A button showing a flat colour or gradient stops (position 0 to 1 -> colour) as a swatch.

#include <QMap>

#include "src/platform/component/CBaseButton.h"

class ColorButton : public CBaseButton {
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);

    void setTitleFlatColor(const QColor& color);
    QColor getTitleFlatColor() const { return mFlat; }
    void setTitleGradColor(const QMap<float, QColor>& stops);
    QMap<float, QColor> getTitleGradColor() const { return mStops; }
    // Gradient stops drawn along a direction in degrees (0 left to right, 90 bottom to top).
    void setTitleGradColor(const QMap<float, QColor>& stops, int direction);
    int getGradDirection() const { return mDirection; }
    bool isGradient() const { return mGradient; }

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QColor mFlat{Qt::white};
    QMap<float, QColor> mStops;
    bool mGradient = false;
    int mDirection = 0;
};
