#pragma once
// The bottom bar's two-state switch of the image list layout: left half vertical, right half
// horizontal. A press and release on the other half switches and reports the new mode.

#include <QPixmap>
#include <QRect>

#include "src/platform/component/UpdateInterfaceWidget.h"

class CResModeWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit CResModeWidget(QWidget* parent);

    void updateUI(const double& scale) override;
    bool isVerMode() const { return mIsVerMode; }
    bool hoverVer() const { return mHoverVer; }
    bool hoverHor() const { return mHoverHor; }
    // The half backgrounds the next paint draws: "check" always, "hover"/"down" on the other half.
    QString otherHalfBackground() const;

signals:
    void sendResModeChanged(bool isVerMode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadImages();
    void paintSwitch();

    bool mIsVerMode;
    bool mPressed = false;
    bool mHoverVer = false;
    bool mHoverHor = false;
    bool mPressVer = false;
    bool mPressHor = false;
    QPixmap mVerIcon, mHorIcon, mVerCheckIcon, mHorCheckIcon, mHoverBg, mDownBg, mCheckBg;
    QRect mVerRect, mHorRect;
};
