#pragma once
// The themed slider: background, border, handle colours per state, handle size and shape, bar
// height and the filled and empty groove colours. pressedValue reports the value with true when
// the handle is pressed and with false when it is released.

#include <array>

#include "src/platform/component/CBaseSlider.h"

class PSlider : public CBaseSlider {
    Q_OBJECT
public:
    PSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setBackColor(const QColor& color) { mBack = color; }
    void setBorderColor(const QColor& color) { mBorder = color; }
    void setHandColor(const QColor& normal, const QColor& hover, const QColor& pressed,
                      const QColor& disabled) {
        mHand = {normal, hover, pressed, disabled};
    }
    void setSliderHandRadius(bool round) { mRound = round; }
    void setSubPageColor(const QColor& normal, const QColor& hover) { mSub = {normal, hover}; }
    void setAddPageColor(const QColor& color) { mAdd = color; }
    // Repaints after a restyle.
    void updateState() { update(); }

    QColor getBackColor() const { return mBack; }
    QColor getBorderColor() const { return mBorder; }
    std::array<QColor, 4> getHandColor() const { return mHand; }
    bool isSliderHandRadius() const { return mRound; }
    std::array<QColor, 2> getSubPageColor() const { return mSub; }
    QColor getAddPageColor() const { return mAdd; }

signals:
    void pressedValue(double value, bool pressed);

protected:
    void printSlider(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor mBack{0x38, 0x38, 0x38};
    QColor mBorder{0xcc, 0xcc, 0xcc};
    std::array<QColor, 4> mHand{QColor(0x66, 0x66, 0x66), QColor(0xee, 0xee, 0xee), QColor(0xf4, 0xf4, 0xf4),
                                QColor(0xc9, 0xc9, 0xc9)};
    bool mRound = true;
    std::array<QColor, 2> mSub{QColor(0x99, 0x99, 0x99), QColor(0xcc, 0xcc, 0xcc)};
    QColor mAdd{0x3b, 0x3b, 0x3b};
    bool mHover = false;
};
