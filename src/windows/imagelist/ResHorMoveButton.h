#pragma once
// Arrow button at either end of the list's strip: a background picture tiled down its height and
// an icon centred on it, four variants each (normal, hover, pressed, disabled), rendered from the
// compiled-in SVGs at the display scale. State and signals are the base button's.

#include <array>

#include <QPixmap>
#include <QString>

#include "src/platform/component/CBaseButton.h"

class ResHorMoveButton : public CBaseButton {
    Q_OBJECT

public:
    ResHorMoveButton(QWidget* parent, QString backgroundName, QString iconName, bool curvedCorner);

    QPixmap currentBackground() const { return mCurBg; }
    QPixmap currentIcon() const { return mCurIcon; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void setCurStateBtn(int state) override;
    void updateDpi(double scale) override;

private:
    void renderImages(double scale);

    QString mBgName;
    QString mIconName;
    QPixmap mCurBg;
    QPixmap mCurIcon;
    std::array<QPixmap, 4> mBg;
    std::array<QPixmap, 4> mIcon;
    bool mCurved = false;
};
