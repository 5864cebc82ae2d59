/*
 * Turns the font size, the colours and the scale into one style sheet, rebuilt in full whenever
 * one of them changes.
 */
#include "src/platform/component/CTextEdit.h"

#include "src/platform/component/ComponentFunctions.h"

CTextEdit::CTextEdit(QWidget* parent) : QTextEdit(parent) {
    restyle();
}

void CTextEdit::updateUI(const double& scale) {
    UpdateInterface::updateUI(scale);
    restyle();
}

void CTextEdit::setEditFontSize(int size) {
    mFontSize = size;
    restyle();
}

void CTextEdit::setColors(const QColor& text, const QColor& background) {
    mText = text;
    mBg = background;
    restyle();
}

void CTextEdit::restyle() {
    // Truncation can bring a small size down to 0, hence the minimum of 1. Size 12 at scale 1.25
    // gives 15px.
    setStyleSheet(QStringLiteral("CTextEdit {background:%1; color:%2; border:none; font-size:%3px;}")
                      .arg(colorTorgbString(mBg, true), colorTorgbString(mText, true))
                      .arg(std::max(1, scaledLength(mFontSize, mScale))));
}
