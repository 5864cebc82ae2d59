#pragma once
// The canvas of the colour swatch grid: while the pointer moves over a swatch it shows a soft
// light spot under the pointer wherever the swatches leave the canvas visible.

#include <QPoint>
#include <QRect>
#include <QWidget>

class GradColorWidget : public QWidget {
    Q_OBJECT
public:
    explicit GradColorWidget(QWidget* parent = nullptr);

    void setScale(double scale) { mScale = scale; }
    void setHover(const QPoint& point);
    void setClipRect(const QRect& rect) { mClipRect = rect; }
    bool isHovering() const { return mHovering; }
    QPoint hoverPoint() const { return mHoverPoint; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double mScale = 1.0;
    QPoint mHoverPoint;
    bool mHovering = false;
    QRect mClipRect;
};
