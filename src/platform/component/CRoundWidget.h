#pragma once
// A rounded rectangle filled with one colour.

#include <QColor>

#include "src/platform/component/UpdateInterfaceWidget.h"

// Keeps a colour and a corner radius that paintEvent reads afresh each time, so changing either
// costs only a repaint.
class CRoundWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit CRoundWidget(QWidget* parent = nullptr, const QColor& color = QColor(0x29, 0x29, 0x29),
                          int radius = 6);

    void setRoundColor(const QColor& color);
    QColor getRoundColor() const { return mColor; }
    void setRadius(int radius);
    int getRadius() const { return mRadius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor mColor;
    // In design pixels; getRadius returns it unscaled.
    int mRadius;
};
