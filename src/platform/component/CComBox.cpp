/*
 * Styles a combo box through one style sheet built from its colour, font size and scale. Each
 * setter stores its value and calls restyle, which rebuilds the whole sheet because setting one
 * replaces the last.
 */
#include "src/platform/component/CComBox.h"

#include <QFont>

#include "src/platform/component/ComponentFunctions.h"

CComBox::CComBox(QWidget* parent) : QComboBox(parent) {
    restyle();
}

void CComBox::updateUI(const double& scale) {
    UpdateInterface::updateUI(scale);
    restyle();
}

void CComBox::setBgColor(const QColor& color) {
    mBg = color;
    restyle();
}

// Covers the items present now, so call it after filling the list. An empty QVariant removes an
// item's own font.
void CComBox::setComFontItem(bool fontItems) {
    mFontItems = fontItems;
    for (int i = 0; i < count(); ++i) {
        setItemData(i, fontItems ? QVariant(QFont(itemText(i))) : QVariant(), Qt::FontRole);
    }
}

void CComBox::setComFontSize(int size) {
    mFontSize = size;
    restyle();
}

void CComBox::restyle() {
    setStyleSheet(QStringLiteral("CComBox {background:%1; color:rgb(204,204,204); border:none; "
                                 "border-radius:%2px; font-size:%3px; padding-left:%4px;}")
                      .arg(colorTorgbString(mBg, true))
                      .arg(scaledLength(4, mScale))
                      .arg(std::max(1, scaledLength(mFontSize, mScale)))
                      .arg(scaledLength(6, mScale)));
}
