/*
 * Forwards requests to the application object in mApp, so callers need only this class and not the
 * application's own interface. Actions and queries become direct calls whose results are returned
 * unchanged, while notices become signals emitted on the application, where its listeners are
 * connected.
 */
#include "app/AppSettingsServices.h"

#include "app/CNuvrelApp.h"
#include "modelmanager/ModelManager.h"

int AppSettingsServices::showMessage(const QString& title, const QString& text, const QString& info,
                                     const QStringList& buttons, int defaultIndex, QWidget* parent) {
    // The empty string fills the icon parameter and the final true sets unregistered, which is
    // false by default; both are spelled out because parent sits between them.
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

// Turns one enum value into one application signal. Receivers connected directly run before this
// returns. There is no default branch, so a new Notice value emits nothing until it gets a case
// here.
void AppSettingsServices::notify(Notice notice) {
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
