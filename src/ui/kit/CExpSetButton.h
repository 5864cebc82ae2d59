#pragma once
// The header of the collapsible export settings: export icon, "Export Settings", below it the
// output size ("%1 X %2", hidden while a side is 0) and the export format in orange, and an arrow
// showing whether the settings are expanded.

#include <QPixmap>
#include <QSize>

#include "src/platform/component/CBaseButton.h"

class CExpSetButton : public CBaseButton {
    Q_OBJECT
public:
    explicit CExpSetButton(QWidget* parent);

    void setFormatText(const QString& format);
    void setResolution(const QSize& size);
    void setTextPosX(int x);
    void setExpand(bool expanded);
    QString buildStateStyle(int state) const;

    QString arrowName() const { return mArrowName; }
    bool isExpanded() const { return mExpanded; }
    // Where the second line's format text starts (widget x).
    int formatTextX() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void setCurStateBtn(int state) override;
    void updateDpi(double scale) override;

private:
    void chooseArrow();
    int textX() const;

    QSize mResolution{0, 0};
    int mTextPosX = -1;
    bool mExpanded = false;
    QPixmap mExportIcon;
    QPixmap mArrow;
    QString mArrowName;
};
