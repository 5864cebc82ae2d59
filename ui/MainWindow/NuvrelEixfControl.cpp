/*
 * Builds one row of two controls: a check box bound to the application-wide EXIF export setting,
 * and a button that opens the EXIF dialog. The constructor reads the setting once, and later
 * toggles are written back to it. The button starts disabled and follows the state broadcast by
 * the application object. A press still asks the player whether it holds a resource before
 * anything opens.
 */
#include "ui/MainWindow/NuvrelEixfControl.h"

#include "app/CNuvrelApp.h"
#include "interface/CGlobal.h"
#include "interface/CLanguage.h"
#include "platform/component/CCheckBox.h"
#include "platform/component/CRoundWidget.h"
#include "platform/component/CTextButton.h"
#include "platform/log/CLog.h"
#include "ui/MainWindow/NuvrelPlayerWidget.h"
#include "ui/SettingWidget/CExifInfoDialog.h"
#include "ui/UIStyle.h"

NuvrelEixfControl::NuvrelEixfControl(const ProEffectData& data, QWidget* parent)
    : NuvrelBaseProWidget(data, parent) {
    UIStyle::getInstance()->createCheckBox(background, &keepBox, QString(), tr("Keep the Prompt"), 1);
    keepBox->setFontSize(11, true);
    keepBox->initSize(checkBoxWidth(keepBox->getText()), 20);
    // Done before checkChange is connected below, so restoring the stored value does not write it
    // back to the setting.
    keepBox->setChecked(CGlobal::getInstance()->getExpExif());

    viewButton = new CTextButton(background, tr("View"));
    viewButton->setBtnLangKey(CLanguage::getInstance()->getLang());
    viewButton->setBtnBorder(3);
    viewButton->setBtnTextColor(QColor(230, 230, 230), QColor(255, 255, 255), QColor(153, 153, 153),
                                QColor(91, 92, 93), true);
    viewButton->setOnlyBorderColor(QColor("#0d73e7"));
    viewButton->setBgAndBorder(true, true, true);
    viewButton->initSize(60, 20);
    viewButton->setEnabled(false);

    setProHeight(72);

    connect(keepBox, &CCheckBox::checkChange, this,
            [](bool checked) { CGlobal::getInstance()->setExpExif(checked); });
    if (CNuvrelApp* app = CNuvrelApp::instance())
        connect(app, &CNuvrelApp::sendDelResEnabeld, this, &NuvrelEixfControl::onResDelState);
    connect(viewButton, &CTextButton::clicked, this, &NuvrelEixfControl::onViewClicked);
}

void NuvrelEixfControl::onResDelState(bool enabled) {
    viewButton->setEnabled(enabled);
}

void NuvrelEixfControl::onViewClicked() {
    NuvrelPlayerWidget* player = NuvrelPlayerWidget::ofApplication();
    // The button's state arrives by signal, so the player is asked again here; with no player or
    // no resource, neither the signal nor the dialog follows.
    if (!player || !player->hasResource()) return;
    emit sendViewPromptRequested();
    // Window-modal without a nested loop: the dialog reads the selected image on its own thread.
    auto* dialog = new CExifInfoDialog(window());
    // show() returns at once and no pointer is kept, so closing has to delete the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

void NuvrelEixfControl::updateProUI() {
    keepBox->updateUI(scale);
    viewButton->updateUI(scale);
}

void NuvrelEixfControl::resizeProControls() {
    keepBox->move(leftMargin, spacing);
    // The box must be moved first because its x is read here. At scale 1.5 the gap is 8 * 1.5 = 12
    // pixels, and the sum is cut to a whole pixel.
    viewButton->move(static_cast<int>(keepBox->x() + keepBox->width() + 8 * scale), spacing);
}
