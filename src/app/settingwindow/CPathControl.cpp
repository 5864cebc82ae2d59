/*
 * Holds one folder in mPath and mirrors it in a read-only edit. The owner sets it with setPath,
 * which emits nothing; a choice made through the select button is reported by pathChanged. Sizes
 * come in two steps: initControlSize stores the design size, updateUI multiplies it by the scale,
 * and resizeEvent places the children. initControlSize must come before updateUI, which would
 * otherwise shrink the control to nothing.
 */
#include "src/app/settingwindow/CPathControl.h"

#include "src/app/services/SystemHelpers.h"
#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/UIStyle.h"

CPathControl::CPathControl(const QString& labelText, QWidget* parent, int labelWidth)
    : UpdateInterfaceWidget(parent), mLabelText(labelText), mLabelWidth(labelWidth) {
    // Without a text no label is created and mLabel stays null, which is why the other methods
    // test it.
    if (!labelText.isEmpty()) {
        UIStyle::getInstance()->createTextLabel(this, &mLabel, labelText, QString());
        mLabel->initSize(labelWidth, 20);
    }
    mEdit = new CLineEdit(this, 3);
    mEdit->setReadOnly(true);
    mSelectButton = new CSvgButton(this);
    mSelectButton->setImagePrefixName(QStringLiteral("open"), false);
    mOpenButton = new CSvgButton(this);
    mOpenButton->setImagePrefixName(QStringLiteral("open folder"), false);
    connect(mSelectButton, &CSvgButton::clicked, this, &CPathControl::selectBtnClick);
    connect(mOpenButton, &CSvgButton::clicked, this, &CPathControl::openBtnClick);
}

void CPathControl::initControlSize(int width, int height) {
    mDesignWidth = width;
    mDesignHeight = height;
    mSelectButton->initSize(height, height);
    mOpenButton->initSize(height, height);
    int lw = 0;
    if (mLabel) {
        mLabel->initSize(mLabelWidth, 20);
        lw = mLabel->width();
    }
    // The 16 is for gaps: a width of 400 with a label of 80 and two buttons of 28 leaves 248 for
    // the edit.
    mEdit->initSize(width - lw - mSelectButton->width() - mOpenButton->width() - 16, height);
    initSize(width, height);
}

void CPathControl::setPath(const QString& path) {
    mPath = path;
    mEdit->setEditText(path);
}

void CPathControl::setEditBgColor(const QColor& color) {
    mEdit->setBgColor(color);
}

void CPathControl::setTextPixSize(int pixels) {
    if (mLabel) mLabel->setTextPixSize(pixels, false);
    mEdit->setEditFontSize(pixels);
}

void CPathControl::setBtnImages(const QString& openImage, const QString& selectImage) {
    mSelectButton->setImagePrefixName(selectImage, false);
    mOpenButton->setImagePrefixName(openImage, false);
}

void CPathControl::selectBtnClick() {
    const QString chosen = SystemHelpers::getExistingDirectory(tr("Select Folder"), mPath);
    // An empty answer or the folder already shown changes nothing, so pathChanged stands for a
    // real change.
    if (chosen.isEmpty()) return;
    if (chosen == mPath) return;
    mPath = chosen;
    mEdit->setEditText(mPath);
    emit pathChanged(mPath);
}

void CPathControl::openBtnClick() {
    // The suffix is joined as plain text and must bring its own separator: "D:/out" with "/a"
    // opens "D:/out/a".
    SystemHelpers::openFolder(mOpenSuffix.isEmpty() ? mPath : mPath + mOpenSuffix);
}

void CPathControl::updateUI(const double& scale) {
    mScale = scale;
    if (mLabel) mLabel->updateUI(scale);
    mEdit->updateUI(scale);
    mSelectButton->updateUI(scale);
    mOpenButton->updateUI(scale);
    resize(scaledLength(mDesignWidth, scale), scaledLength(mDesignHeight, scale));
}

void CPathControl::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    const double s = mScale;
    const int w = width();
    const int h = height();
    const int g = scaledLength(4, s);
    int left = 0;
    if (mLabel) {
        mLabel->move(0, (h - mLabel->height()) / 2);
        left = g + mLabel->width();
    }
    const int editWidth = w - 2 * mSelectButton->width() - 3 * g - left;
    // When the control is too narrow for its label and buttons, the edit keeps its former width
    // instead of getting a negative one.
    if (editWidth > 0) mEdit->setFixedWidth(editWidth);
    mEdit->move(left, (h - mEdit->height()) / 2);
    mSelectButton->move(g + mEdit->x() + mEdit->width(), (h - mSelectButton->height()) / 2);
    mOpenButton->move(g + mSelectButton->x() + mSelectButton->width(), (h - mSelectButton->height()) / 2);
}
