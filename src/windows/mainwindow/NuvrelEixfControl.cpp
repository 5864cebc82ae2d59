/*
 * Connects the check box to an export setting and decides when the view button can be used. Each
 * newly shown picture starts a CExifInfoThread, whose answer shows or keeps hidden the button,
 * while a separate application event enables or disables it. promptPath names the picture whose
 * answer counts and ties the late answers to the current state. The destructor waits for readers
 * that are still running.
 */
#include "src/windows/mainwindow/NuvrelEixfControl.h"

#include "src/model/effectmodel/Resource.h"
#include "src/app/services/AppServices.h"
#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CRoundWidget.h"
#include "src/platform/component/CTextButton.h"
#include "src/foundation/log/CLog.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/app/settingwindow/CExifInfoDialog.h"
#include "src/app/settingwindow/CExifInfoThread.h"
#include "src/ui/kit/UIStyle.h"

NuvrelEixfControl::NuvrelEixfControl(const AppServices& services, const ProEffectData& data, QWidget* parent)
    : NuvrelBaseProWidget(services.settings.fonts, data, parent), mServices(services) {
    UIStyle::getInstance()->createCheckBox(background, &keepBox, QString(), tr("Keep the Prompt"), 1);
    keepBox->setFontSize(11, true);
    keepBox->initSize(checkBoxWidth(keepBox->getText()), 20);
    // The stored value is loaded before checkChange is connected, so opening the panel does not
    // write the setting back.
    keepBox->setChecked(mServices.settings.exports.getExpExif());

    viewButton = new CTextButton(background, tr("View"));
    viewButton->setBtnLangKey(CLanguage::getInstance()->getLang());
    viewButton->setBtnBorder(3);
    viewButton->setBtnTextColor(QColor(230, 230, 230), QColor(255, 255, 255), QColor(153, 153, 153),
                                QColor(91, 92, 93), true);
    viewButton->setOnlyBorderColor(QColor("#0d73e7"));
    viewButton->setBgAndBorder(true, true, true);
    viewButton->initSize(60, 20);
    viewButton->setEnabled(false);
    // Shown once the picture in the preview is known to have a prompt.
    viewButton->hide();

    setProHeight(72);

    connect(keepBox, &CCheckBox::checkChange, this,
            [&exports = mServices.settings.exports](bool checked) { exports.setExpExif(checked); });
    connect(&mServices.events, &AppEvents::sendDelResEnabeld, this, &NuvrelEixfControl::onResDelState);
    connect(&mServices.events, &AppEvents::sendPlayerRefrushFinish, this, &NuvrelEixfControl::onShownPicture);
    connect(viewButton, &CTextButton::clicked, this, &NuvrelEixfControl::onViewClicked);
}

// The readers are children of the panel and would be deleted with it, and Qt aborts the program
// when a running QThread is destroyed. For a reader that has already finished, wait returns at
// once.
NuvrelEixfControl::~NuvrelEixfControl() {
    for (CExifInfoThread* reader : findChildren<CExifInfoThread*>()) reader->wait();
}

// A null resource counts as an empty path: the button is hidden and no reader is started.
void NuvrelEixfControl::onShownPicture(std::shared_ptr<Resource> resource) {
    const QString path = resource ? QString::fromStdString(resource->GetFullPath()) : QString();
    // The same picture reported again keeps its answer, so the button does not flicker and the
    // file is not read twice.
    if (path == promptPath) return;
    promptPath = path;
    // Hidden before the new answer is known, so the button of the previous picture does not stay
    // up during the reading.
    viewButton->hide();
    if (path.isEmpty()) return;
    auto* reader = new CExifInfoThread(this);
    reader->setImagePath(path);
    connect(reader, &CExifInfoThread::sendExifInfo, this, [this, path](const QString& info) {
        // An answer for a picture no longer shown changes nothing.
        if (path == promptPath) viewButton->setVisible(!info.isEmpty());
    });
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    // Started only after both connections are made, so neither the answer nor the end of the
    // thread can be missed. The finished reader then deletes itself.
    reader->start();
}

// Enabling is independent of visibility: the button can be pressed only when the picture has a
// prompt and this state is on.
void NuvrelEixfControl::onResDelState(bool enabled) {
    viewButton->setEnabled(enabled);
}

void NuvrelEixfControl::onViewClicked() {
    NuvrelPlayerWidget* player = NuvrelPlayerWidget::of(mServices.player);
    // Without a player widget or a loaded picture the click does nothing, and the signal is not
    // sent either.
    if (!player || !player->hasResource()) return;
    emit sendViewPromptRequested();
    // Window-modal without a nested loop: the dialog reads the selected image on its own thread.
    auto* dialog = new CExifInfoDialog(window());
    // No pointer to the dialog is kept, so it has to delete itself on closing.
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
    // The button follows the box, whose width depends on the translated text: at scale 1, a box at
    // 12 that is 120 wide puts it at 140.
    viewButton->move(static_cast<int>(keepBox->x() + keepBox->width() + 8 * scale), spacing);
}
