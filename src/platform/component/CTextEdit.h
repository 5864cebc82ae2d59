/*
 * Joins Qt's text edit to the scaling interface by double inheritance, keeping design values
 * unscaled until the private restyle step turns them into pixels.
 */
#pragma once
// A multi-line text edit whose font size follows the display scale.

#include <QColor>
#include <QTextEdit>

#include "src/platform/component/UpdateInterface.h"

class CTextEdit : public QTextEdit, public UpdateInterface {
    Q_OBJECT
public:
    explicit CTextEdit(QWidget* parent = nullptr);

    void updateUI(const double& scale) override;
    void setEditFontSize(int size);
    int getEditFontSize() const { return mFontSize; }
    void setColors(const QColor& text, const QColor& background);

protected:
    QWidget* interfaceWidget() override { return this; }

private:
    void restyle();

    // In design pixels; getEditFontSize returns it unscaled.
    int mFontSize = 12;
    QColor mText{0xcc, 0xcc, 0xcc};
    QColor mBg{0x1f, 0x1f, 0x1f};
};
