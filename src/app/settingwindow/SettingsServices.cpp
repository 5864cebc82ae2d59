/*
 * Holds the default answers of the services and the one pointer that decides who answers. Callers
 * go through current(), which returns the installed object or, without one, a built-in instance of
 * this base class. Messages, links and mail work in both cases through the kit; the other defaults
 * do nothing or return null, false or an empty list.
 */
#include "src/app/settingwindow/SettingsServices.h"

#include <atomic>

#include <QCoreApplication>

#include "src/ui/kit/CMessageBox.h"
#include "src/ui/kit/KitServices.h"

namespace {
// Atomic because current() may be called from a thread other than the one that installs.
std::atomic<SettingsServices*> gInstalled{nullptr};
}  // namespace

int SettingsServices::showMessage(const QString& title, const QString& text, const QString& info,
                                  const QStringList& buttons, int defaultIndex, QWidget* parent) {
    auto* box = new CMessageBox(parent, title, true, false, 30000);
    box->setDialogSize(560, 240);
    box->setMsgText(info, text);
    box->setMsgIcon(QStringLiteral(":/res/svg/errormsgIco.svg"));
    box->setButtons(buttons, defaultIndex);
    // exec() blocks until the box is closed. The box is then released through deleteLater, so
    // events still pending for it find a live object.
    const int result = box->exec();
    box->deleteLater();
    return result;
}

void SettingsServices::changeLanguage(const QString&, QWidget*) {}

// Callers must be ready for null, which is the answer whatever the category; previewPlayer does
// the same.
std::shared_ptr<ModelManager> SettingsServices::getModelManager(const std::string&) {
    return nullptr;
}

bool SettingsServices::checkLocalModels(QWidget*) {
    return false;
}

void SettingsServices::reinitImageAi() {}

IPreviewPlayer* SettingsServices::previewPlayer() {
    return nullptr;
}

void SettingsServices::openWebLink(const QString& pageTag, const QString& address, const QString& query,
                                   const QString& eventTag) {
    KitServices::current().openWebLink(pageTag, address, query, eventTag);
}

void SettingsServices::openSupportMail() {
    KitServices::current().openSupportMail();
}

void SettingsServices::notify(Notice) {}

void SettingsServices::install(SettingsServices* services) {
    // Only the pointer is kept, so the object must outlive its use here; installing null brings
    // the built-in services back.
    gInstalled = services;
}

SettingsServices& SettingsServices::current() {
    // Made on the first call and kept to the end of the program, so the returned reference stays
    // valid.
    static SettingsServices builtIn;
    SettingsServices* installed = gInstalled.load();
    return installed ? *installed : builtIn;
}

std::vector<CustomModelEntry> SettingsServices::customModels() {
    return {};
}

CustomModelCheck::Outcome SettingsServices::addCustomModel(const std::string&, const std::string&) {
    CustomModelCheck::Outcome outcome;
    // Refused with a reason to show, so that the caller can tell the user why nothing was added.
    outcome.refusal = CustomModelCheck::Refusal::RuntimeRefused;
    outcome.reason = QCoreApplication::translate("SettingsServices", "Models can be added only in the running program.").toStdString();
    return outcome;
}

bool SettingsServices::removeCustomModel(const std::string&) {
    return false;
}
