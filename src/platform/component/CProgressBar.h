#pragma once
// A painted progress bar: a track colour and a bar drawn as a gradient of two colours.

#include <QColor>

#include "src/platform/component/UpdateInterfaceWidget.h"

class CProgressBar : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit CProgressBar(QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    void setValue(int value);
    int getValue() const { return mValue; }
    void setProgressBgColor(const QColor& color) { mTrack = color; }
    void setProBarColor(const QColor& start, const QColor& end) {
        mBarStart = start;
        mBarEnd = end;
    }
    // Repaints after a restyle.
    void upUiStyle() { update(); }
    QColor getProgressBgColor() const { return mTrack; }
    QColor getProBarStartColor() const { return mBarStart; }
    QColor getProBarEndColor() const { return mBarEnd; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int mMin = 0;
    int mMax = 100;
    int mValue = 0;
    QColor mTrack{0x28, 0x28, 0x28};
    QColor mBarStart{0x16, 0x68, 0xe5};
    QColor mBarEnd{0x1a, 0x5c, 0xc2};
};
