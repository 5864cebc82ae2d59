#pragma once
// The gradient-stop editor of the colour dialog: the gradient as a bar over a dark checkerboard
// and, below it, one handle per stop. A click selects a stop; in the editable mode stops can be
// dragged, added by clicking an empty place and deleted from a context menu (never below two).

#include <map>

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRectF>

#include "src/platform/component/CBaseSlider.h"

class QMenu;

class GradientSlider : public CBaseSlider {
    Q_OBJECT
public:
    GradientSlider(std::map<float, QColor> stops, bool handlesEnabled, QWidget* parent, bool editable);

    std::map<float, QColor> getStops() const { return mStops; }
    QColor selectedColor() const;
    void setSelectedColor(const QColor& colour, bool keepAlpha);
    void setSelectedOpacity(double percent);
    void setCheckerboardVisible(bool visible);

    int selectedIndex() const { return mSelectedIndex; }
    int hoverState() const { return mHoverState; }
    double minGap() const { return mMinGap; }
    const QList<QRectF>& handleRects() const { return mHandleRects; }
    QRectF handleStrip() const { return mHandleStrip; }
    int trackStart() const;
    int trackEnd() const;
    // The menu opened by the last right press (null when none was offered).
    QMenu* lastMenu() const { return mLastMenu; }
    void deleteSelected();
    void updateUI(const double& scale) override;

signals:
    void sendSelectSliderColor(QColor color);
    void sendAngleEnabled(bool enabled);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void printSlider(QPainter& painter) override;

private:
    int hitTest(const QPointF& pos, bool press);
    void dragSelected(double x);
    void addStop(const QPointF& pos);
    void loadHandles();
    void sliderSizeChanged();
    float positionAt(int index) const;
    QColor colorAt(int index) const;
    void rebuildBar();
    void layoutHandles();

    std::map<float, QColor> mStops;
    QPixmap mCheckerTile;
    QPixmap mBarCache;
    bool mBarDirty = true;
    QRectF mBarRect;
    QRectF mHandleStrip;
    QList<QRectF> mHandleRects;
    double mMinGap = 0;
    bool mShowChecker = true;
    bool mHandlesEnabled;
    int mHoverState = 0;
    QPixmap mHandleNormal, mHandleSelected, mHandleHover, mHandlePressed;
    bool mEditable;
    bool mDragging = false;
    bool mPressed = false;
    int mHoverIndex = -1;
    int mSelectedIndex = -1;
    QMenu* mLastMenu = nullptr;
};
