#pragma once
// The application's answers to the settings window and its dialogs (SettingsServices): messages,
// the language change, the model managers and local-model check, the AI re-initialisation, the
// preview player and links through CNuvrelApp, and the settings signals emitted by it.

#include "src/app/settingwindow/SettingsServices.h"

class CNuvrelApp;

class AppSettingsServices : public SettingsServices {
public:
    explicit AppSettingsServices(CNuvrelApp& app) : mApp(app) {}

    int showMessage(const QString& title, const QString& text, const QString& info,
                    const QStringList& buttons, int defaultIndex, QWidget* parent) override;
    void changeLanguage(const QString& name, QWidget* parent) override;
    std::shared_ptr<ModelManager> getModelManager(const std::string& category) override;
    bool checkLocalModels(QWidget* parent) override;
    void reinitImageAi() override;
    IPreviewPlayer* previewPlayer() override;
    void openWebLink(const QString& pageTag, const QString& address, const QString& query,
                     const QString& eventTag) override;
    void openSupportMail() override;
    void notify(Notice notice) override;
    std::vector<CustomModelEntry> customModels() override;
    CustomModelCheck::Outcome addCustomModel(const std::string& path, const std::string& name) override;
    bool removeCustomModel(const std::string& style) override;

private:
    CNuvrelApp& mApp;
};
