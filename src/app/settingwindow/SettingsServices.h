#pragma once
// What the settings window, the proxy dialog and the stand-alone dialogs of this folder ask of
// the application: messages, the language change, the model managers, the local-model check,
// the AI re-initialisation, the preview player, links and mail, and the application signals a
// settings change raises. The application installs its implementation; without one this base
// class answers on its own (messages in the kit's message box, nothing else happens), so the
// dialogs also work in a program without the application object.

#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "src/inference/imageai/CustomModelCheck.h"
#include "src/inference/modelmanager/CustomModelEntry.h"

class IPreviewPlayer;
class ModelManager;
class QWidget;

class SettingsServices {
public:
    // The application signals a settings change raises.
    enum class Notice { ExpOutPathChanged, SetOutDpiChanged, UpRandFlag, PlayerUpScale, AiModelProChanged };

    virtual ~SettingsServices() = default;
    // A modal message; the index of the pressed button, -1 when closed otherwise.
    virtual int showMessage(const QString& title, const QString& text, const QString& info,
                            const QStringList& buttons, int defaultIndex, QWidget* parent);
    // The language was stored; the application offers a restart.
    virtual void changeLanguage(const QString& name, QWidget* parent);
    virtual std::shared_ptr<ModelManager> getModelManager(const std::string& category);
    // True when every model the application needs is stored locally (else it has told the user).
    virtual bool checkLocalModels(QWidget* parent);
    virtual void reinitImageAi();
    virtual IPreviewPlayer* previewPlayer();
    virtual void openWebLink(const QString& pageTag, const QString& address, const QString& query,
                             const QString& eventTag);
    virtual void openSupportMail();
    virtual void notify(Notice notice);

    // The user's own super-resolution models: those listed, adding one (checked first; the outcome
    // says why it was refused, or warns), removing a style's. Without the application: none, and
    // adding is refused.
    virtual std::vector<CustomModelEntry> customModels();
    virtual CustomModelCheck::Outcome addCustomModel(const std::string& path, const std::string& name);
    virtual bool removeCustomModel(const std::string& style);

    static void install(SettingsServices* services);
    // The installed services, or the built-in ones.
    static SettingsServices& current();
};
