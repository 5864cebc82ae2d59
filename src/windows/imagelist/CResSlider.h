#pragma once
// The flat horizontal slider of the list and the zoom popup: a thin groove, a lit stroke for the
// value and a small white handle, scaled by the display factor. The value, range and mouse
// handling are the base slider's; this class paints it and never snaps.

#include <QColor>

#include "src/platform/component/CBaseSlider.h"

class CResSlider : public CBaseSlider {
    Q_OBJECT

public:
    explicit CResSlider(QWidget* parent = nullptr);

    void setBgColor(const QColor& color);
    // The groove's vertical position of the last paint.
    double grooveY() const { return mGrooveY; }

protected:
    void printSlider(QPainter& painter) override;
    int posAbsorption(int pos) const override { return pos; }
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int mLineFactor = 3;
    QColor mGrooveColor{60, 60, 60, 255};
    double mGrooveY = 0;
    bool mHovered = false;
};
