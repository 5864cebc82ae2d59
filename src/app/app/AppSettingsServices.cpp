/*
 * Gives the settings window its services by passing calls on to the CNuvrelApp it was built with,
 * whose lifetime must cover this object's. Changes made in the window go out as signals of the
 * application, where AppEventRelay repeats them for AppEvents listeners. The custom-model calls go
 * to the application's model services, which may be null, so each of them has an answer for that
 * case.
 */
#include "src/app/app/AppSettingsServices.h"

#include "src/app/app/CNuvrelApp.h"
#include "src/app/services/AppModelServices.h"
#include "src/inference/modelmanager/ModelManager.h"

int AppSettingsServices::showMessage(const QString& title, const QString& text, const QString& info,
                                     const QStringList& buttons, int defaultIndex, QWidget* parent) {
    // The empty string and the closing true are fixed here; the settings window cannot choose
    // them.
    return mApp.showMessage(title, text, info, buttons, defaultIndex, QString(), parent, true);
}

void AppSettingsServices::changeLanguage(const QString& name, QWidget* parent) {
    mApp.changeLanguage(name, parent);
}

std::shared_ptr<ModelManager> AppSettingsServices::getModelManager(const std::string& category) {
    return mApp.getModelManager(category);
}

bool AppSettingsServices::checkLocalModels(QWidget* parent) {
    return mApp.checkLocalModels(parent);
}

void AppSettingsServices::reinitImageAi() {
    mApp.reinitImageAi();
}

IPreviewPlayer* AppSettingsServices::previewPlayer() {
    return mApp.getPreviewPlayer();
}

void AppSettingsServices::openWebLink(const QString& pageTag, const QString& address, const QString& query,
                                      const QString& eventTag) {
    mApp.openLink(pageTag, address, query, eventTag);
}

void AppSettingsServices::openSupportMail() {
    mApp.openSupportMail();
}

void AppSettingsServices::notify(Notice notice) {
    // There is no default branch, so a new Notice value does nothing until it gets a case here.
    switch (notice) {
        case Notice::ExpOutPathChanged:
            emit mApp.sendExpOutPathChanged();
            break;
        case Notice::SetOutDpiChanged:
            emit mApp.sendSetOutDpiChanged();
            break;
        case Notice::UpRandFlag:
            emit mApp.sendUpRandFlag();
            break;
        case Notice::PlayerUpScale:
            emit mApp.sendPlayerUpScale();
            break;
        case Notice::AiModelProChanged:
            emit mApp.sendAiModelProChagned();
            break;
    }
}

std::vector<CustomModelEntry> AppSettingsServices::customModels() {
    AppModelServices* models = mApp.getModelServices();
    return models ? models->customModels() : std::vector<CustomModelEntry>();
}

CustomModelCheck::Outcome AppSettingsServices::addCustomModel(const std::string& path, const std::string& name) {
    AppModelServices* models = mApp.getModelServices();
    // Without model services the base class answers, and no signal is sent.
    if (!models) return SettingsServices::addCustomModel(path, name);
    CustomModelCheck::Outcome outcome = models->addCustomModel(path, name);
    // The AI panel lists the styles again.
    if (outcome.Usable()) emit mApp.sendAiModelProChagned();
    return outcome;
}

// False means either that there are no model services or that they did not remove the style; the
// short-circuit keeps the null pointer from being used. The signal follows the removal, so a
// listener that lists the styles again during the emit asks after the change.
bool AppSettingsServices::removeCustomModel(const std::string& style) {
    AppModelServices* models = mApp.getModelServices();
    const bool removed = models && models->removeCustomModel(style);
    if (removed) emit mApp.sendAiModelProChagned();
    return removed;
}
