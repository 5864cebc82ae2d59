/*
 * Puts one button into the title row of a panel that starts collapsed. The tip event from the
 * application enables or disables the button, and a click is passed to the player service as a
 * refresh.
 */
#include "src/windows/mainwindow/NuvrelHeadTextControl.h"

#include <algorithm>

#include "src/app/services/AppServices.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/UIStyle.h"

NuvrelHeadTextControl::NuvrelHeadTextControl(const AppServices& services, const ProEffectData& data,
                                             QWidget* parent)
    : NuvrelBaseProWidget(services.settings.fonts, data, parent), mServices(services) {
    UIStyle::getInstance()->createTextButton(this, &mAddTextBtn, tr("Add Text"), QString(), QString());
    setDefaultButtonColors(mAddTextBtn);
    // A short text still gets a button 88 wide; a text that needs 110 gets 110.
    mAddTextBtn->initSize(std::max(88, checkBoxWidth(mAddTextBtn->getText())), 20);
    // Enabled once the tip over the preview has been hidden.
    mAddTextBtn->setEnabled(false);
    expanded = false;
    connect(&mServices.events, &AppEvents::sendPlayerTipShow, this, &NuvrelHeadTextControl::onPlayerTipShow);
    connect(mAddTextBtn, &CBaseButton::clicked, this, [this] { mServices.player.refreshPlayer(); });
}

void NuvrelHeadTextControl::onPlayerTipShow(bool show) {
    mAddTextBtn->setEnabled(!show);
}

void NuvrelHeadTextControl::updateProUI() {
    mAddTextBtn->updateUI(scale);
}

void NuvrelHeadTextControl::resizeProControls() {
    const int titleRow = scaledLength(kTitleHeight, scale);
    // The button's parent is the panel, not the background, so it can sit in the title row. At
    // scale 1, in a panel 300 wide, a button of 88 by 20 is at x 300 - 88 - 24 = 188 and y (34 -
    // 20) / 2 = 7.
    mAddTextBtn->move(width() - mAddTextBtn->width() - scaledLength(24, scale),
                      (titleRow - mAddTextBtn->height()) / 2);
    // The line takes the last pixel row of the title, y 33 at scale 1.
    splitLine->setGeometry(0, titleRow - 1, width(), 1);
    splitLine->show();
}
