/*
 * Lays out the fixed-size proxy dialog as a title strip, the proxy page and a button band under a
 * one-pixel line. The constructor creates the controls, and the size hook places them from the
 * content size and the scale. A scale change resizes the controls first and then runs the same
 * layout.
 */
#include "src/app/settingwindow/ProxySettingDialog.h"

#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/app/settingwindow/SetBaseControl.h"
#include "src/app/settingwindow/SetProxyWidget.h"
#include "src/ui/kit/UIStyle.h"

ProxySettingDialog::ProxySettingDialog(const AppSettings& settings, QWidget* parent)
    : CNuvrelDialog(parent, true, QColor(52, 52, 54)) {
    setTitle(tr("Proxy Settings"), 48);
    setTitleColor(QColor("#f2f2f2"), QColor(71, 71, 71));
    setTitlePixSize(20, false);
    SetBaseControl::fitTextLabel(getTitleLabel(), 48, 8);
    setResizeDisabled(true);
    mSplitLine = new CSplitLine(mContent, 0, true);
    mPage = new SetProxyWidget(settings, mContent, QString());
    UIStyle::getInstance()->createTextButton(mContent, &mOk, tr("Ok"), QString(), QString());
    mOk->setBtnBorder(3);
    mOk->initSize(124, 30);
    mOk->setBtnBgColor(QColor(12, 114, 231), QColor(18, 157, 239), QColor(8, 100, 197), QColor(64, 64, 64),
                       true);
    connect(mOk, &CTextButton::clicked, this, &ProxySettingDialog::onOkBtnClicked);
    // The layout uses the line, the page and the button without null checks, so the size is set
    // only once they exist.
    setDialogSize(618, 334);
}

void ProxySettingDialog::onOkBtnClicked() {
    done(0);
}

void ProxySettingDialog::subDialogSizeChange() {
    CNuvrelDialog::subDialogSizeChange();
    const double s = getScaleFactor();
    const int w = mContent->width();
    const int h = mContent->height();
    const int band = scaledLength(64, s);
    const int lineY = h - 1 - band;
    mSplitLine->setGeometry(1, lineY, w - 2, 1);
    const int top = int(48 * s + 1);
    // With a content height of 334 and a band of 64 the line sits at 269; the page starts at 49
    // and is 220 high, so it ends right above the line.
    mPage->setGeometry(1, top, w - 2, h - top - 1 - band);
    mOk->move((w - mOk->width()) / 2, lineY + (band - mOk->height()) / 2);
}

void ProxySettingDialog::subDialogDpiChange() {
    CNuvrelDialog::subDialogDpiChange();
    const double s = getScaleFactor();
    mPage->updateUI(s);
    mOk->updateUI(s);
    // The button is centred by its own width, which updateUI may just have changed.
    subDialogSizeChange();
}
