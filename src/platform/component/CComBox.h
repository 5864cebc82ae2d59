#pragma once
// A combo box whose size and font follow the display scale.

#include <QColor>
#include <QComboBox>

#include "src/platform/component/UpdateInterface.h"

class CComBox : public QComboBox, public UpdateInterface {
    Q_OBJECT
public:
    explicit CComBox(QWidget* parent = nullptr);

    void updateUI(const double& scale) override;
    void setBgColor(const QColor& color);
    QColor getBgColor() const { return mBg; }
    // Shows each item in its own font family (font lists).
    void setComFontItem(bool fontItems);
    void setComFontSize(int size);

protected:
    QWidget* interfaceWidget() override { return this; }

private:
    void restyle();

    QColor mBg{0x1f, 0x1f, 0x1f};
    int mFontSize = 12;
    bool mFontItems = false;
};
