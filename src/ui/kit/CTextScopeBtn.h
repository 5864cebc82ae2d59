#pragma once
// A kit button with a left-aligned, elided text and a state image at its right end.

#include <array>

#include <QPixmap>

#include "src/platform/component/CBaseButton.h"

class CTextScopeBtn : public CBaseButton {
    Q_OBJECT
public:
    explicit CTextScopeBtn(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return mText; }
    void setImageName(const QString& name);
    QString buildStateStyle(int state) const;
    QPixmap stateImage(int state) const { return mImages.at(state); }
    QPixmap currentImage() const { return mCurrent; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void setCurStateBtn(int state) override;
    void updateDpi(double scale) override;

private:
    QString mText;
    QString mImageName;
    std::array<QPixmap, 4> mImages;
    QPixmap mCurrent;
};
Q_DECLARE_METATYPE(CTextScopeBtn*)
