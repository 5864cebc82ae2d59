#pragma once
// Painted button base with four looks: 0 normal, 1 hovered, 2 pressed, 3 disabled. Every state
// change reaches the virtual setCurStateBtn. Colours come in sets of four, one per state; border
// types 0 square, 1 left corners, 2 right corners, 3 all corners, 4 radius half the height.
// Checkable buttons keep the pressed look while checked.

#include <array>

#include <QColor>
#include <QVariant>

#include "src/platform/component/UpdateInterfaceWidget.h"

class QPainter;

class CBaseButton : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit CBaseButton(QWidget* parent = nullptr);

    void updateUI(const double& scale) override;

    int getCurState() const { return mState; }

    void setBtnBgColor(const QColor& normal, const QColor& hover, const QColor& pressed,
                       const QColor& disabled, bool update = true);
    void setBtnTextColor(const QColor& normal, const QColor& hover, const QColor& pressed,
                         const QColor& disabled, bool update = true);
    void setBtnBgTrans(bool transparent, bool update = true);
    void setBtnIsBorder(bool border, bool update = true);
    void setBtnBorderColor(const QColor& color, bool update = true);
    void setBtnFontSize(int size, bool update = true);
    void setBtnBorder(int type);
    void setBtnBorderRadius(int radius);
    // Background drawn (else transparent) and border drawn, in one call.
    void setBgAndBorder(bool background, bool border, bool update = true);
    // Where a picture sits against the text: 0 left, 1 right, 2 above.
    void setPngPlace(int place) {
        mPngPlace = place;
        update();
    }
    int getPngPlace() const { return mPngPlace; }
    void setBtnLangKey(const QString& language);
    void setBtnDisable(bool disabled);
    void setBtnData(const QVariant& data) { mData = data; }
    void setCToolTipColor(const QColor& title, const QColor& text, const QColor& button,
                          const QColor& background);
    void setToolTipColor(const QColor& background, const QColor& text);
    void setCheckable(bool checkable) { mCheckable = checkable; }
    // Sets the checked state; checkChange is emitted only when emitSignal is set and it changed.
    void setChecked(bool checked, bool emitSignal = false);
    // Re-reads the state from the enabled flag and repaints.
    void upCBaseButtonState();
    // With double clicks on, a double click emits dblClicked and no second clicked (a button that
    // means something else on a double click); off (the default) it counts as a second press.
    void setDblClickEnabled(bool enabled) { mDblClick = enabled; }
    bool isDblClickEnabled() const { return mDblClick; }

    QColor getBtnBgColor(int state) const { return mBg.at(clampState(state)); }
    QColor getBtnTextColor(int state) const { return mText.at(clampState(state)); }
    bool isBtnBgTrans() const { return mBgTrans; }
    bool isBtnBorder() const { return mIsBorder; }
    QColor getBtnBorderColor() const { return mBorderColor; }
    int getBtnFontSize() const { return mFontSize; }
    int getBtnBorder() const { return mBorderType; }
    QString getBtnLangKey() const { return mLanguage; }
    QVariant getBtnData() const { return mData; }
    bool isCheckable() const { return mCheckable; }
    bool isChecked() const { return mChecked; }
    std::array<QColor, 4> getCToolTipColor() const { return mCustomTip; }
    std::array<QColor, 2> getToolTipColor() const { return mSysTip; }

signals:
    void clicked();
    void pressed();
    void released();
    void checkChange(bool checked);
    void dblClicked();

protected:
    // Called after every change of the look state.
    virtual void setCurStateBtn(int state);
    // Called after the scale changed.
    virtual void updateDpi(double scale);
    // Draws what the button shows over its background.
    virtual void paintContent(QPainter& painter, const QRect& rect);
    // The font for texts at the current scale.
    QFont buttonFont() const;
    QColor currentTextColor() const { return mText.at(mState); }
    // The state drawn: a checked button looks pressed unless disabled.
    int lookState() const { return (mChecked && mState != 3) ? 2 : mState; }

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static int clampState(int state) { return state < 0 ? 0 : (state > 3 ? 3 : state); }
    void changeState(int state);

    int mState = 0;
    std::array<QColor, 4> mBg;
    std::array<QColor, 4> mText;
    std::array<QColor, 4> mCustomTip;
    std::array<QColor, 2> mSysTip;
    bool mBgTrans = false;
    bool mIsBorder = false;
    QColor mBorderColor{0x7a, 0x7a, 0x7a};
    int mFontSize = 12;
    int mBorderType = 0;
    int mRadius = 4;
    QString mLanguage = QStringLiteral("en");
    QVariant mData;
    bool mCheckable = false;
    bool mChecked = false;
    bool mPressed = false;
    int mPngPlace = 0;
    bool mDblClick = false;
};
