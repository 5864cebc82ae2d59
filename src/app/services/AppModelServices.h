#pragma once
// The application's side of model management: at start-up it makes the model-management object,
// loads the engine plug-ins the detection allowed and builds the model managers for the device
// in use; later it answers the panels' model questions (managers, styles, local models, error
// texts), prepares the inference host when the first image is selected, re-targets everything on
// a device switch (checked on a worker thread) and starts the download of the device's models.
// The application object owns one and forwards its operations and signals.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "src/app/hardware/InferenceEnvironment.h"
#include "src/app/hardware/StoreLink.h"
#include "src/inference/imageai/CustomModelCheck.h"
#include "src/inference/modelmanager/CustomModelEntry.h"

class AIModelManager;
class CConfigurations;
class ConfigModelApplication;
class CustomOnnxModelManager;
class IImageAI;
class ModelManager;
class QWidget;

class AppModelServices : public QObject {
    Q_OBJECT
public:
    // What the application object provides.
    struct Hooks {
        // The application's message box (title, text, info, buttons, default index, parent, flag).
        std::function<int(const QString&, const QString&, const QString&, const QStringList&, int, QWidget*,
                          int)>
            showMessage;
        std::function<QString()> displayName;
        std::function<QWidget*()> mainWindow;
        // Whether the model folder and every category's catalogue are in order.
        std::function<bool()> checkModelEnvironment;
        std::function<void()> applyNetworkProxy;
        // The "Switching..." busy dialog of a device switch (parent: the main window): any widget
        // with the slots exec() -> int and done(int), as the kit's dialogs and QDialog have.
        // Without one a switch runs without a dialog.
        std::function<QWidget*(QWidget*)> makeSwitchingDialog;
        // Called by the start-up's model loading once the model check has passed, right before the
        // engine libraries load; may wait (the application holds that load back while its GUI
        // thread loads the GL driver: both take the dynamic loader's lock).
        std::function<void()> beforeRuntimeLibraries;
    };

    // The model categories, in the order every check goes through them.
    static const std::vector<std::string>& categories();

    AppModelServices(StoreLink store, InferenceEnvironment& environment, IImageAI& host, Hooks hooks,
                     QObject* parent = nullptr);
    ~AppModelServices() override;

    // Installs the model-management view of the settings and of the detected hardware.
    void installModelApplication(const std::string& programFolder = std::string());
    // The common model folder (the data folder + "/CommomModel") the next installation names, where
    // the list of the user's own models lies.
    void setCommonModelFolder(const std::string& folder) { commonModelFolder = folder; }

    // ---- The user's own super-resolution models (main thread) ----
    std::vector<CustomModelEntry> customModels();
    // Checks the file on the host's ONNX Runtime engine and, when usable and its name is free,
    // lists it (onnx.config) and hands the models to the host again.
    CustomModelCheck::Outcome addCustomModel(const std::string& path, const std::string& name);
    // Drops a style's models from the list; false when it had none.
    bool removeCustomModel(const std::string& style);

    // ---- Start-up (loading thread) ----
    void loadModelManagers();
    void loadRuntimeLibraries();
    bool hasEssentialFiles() const { return essentialFiles; }

    // ---- Device switch ----
    // The device check of a switch (worker thread): validates every category's catalogue for the
    // device, then stores it and re-targets the managers; a failure keeps the previous device.
    // `dialog` (may be null) is closed with done(0) through a queued call when not silent.
    void checkDeviceModels(const std::string& deviceName, bool silent, QPointer<QWidget> dialog);
    // Runs the check on the switch worker: behind the busy dialog, or, when silent, waiting for
    // the worker before returning.
    bool switchDevice(const QString& deviceName, bool silent);
    void joinSwitchWorker();

    // ---- Model questions (main thread) ----
    AIModelManager* getAIModelManager() const { return modelManager.get(); }
    // Null after a FAIL line when the category has no manager; callers check.
    std::shared_ptr<ModelManager> getModelManager(const std::string& category);
    // The main style is the settings store's "useModel1" (its one home, read on every call;
    // without a store the default). The second-pass style is this session's only: never saved,
    // it starts as the main style.
    QByteArray getCurrentStyle();
    QByteArray getTwoPassStyle();
    void setCurrentStyleValue(const QByteArray& style);
    void setTwoPassStyleValue(const QByteArray& style);
    // The second-pass style from useModel1 (the start-up settings step has settled it).
    void reloadStyles();
    int getStyleIndex(const QByteArray& style);
    bool checkLocalModels(QWidget* parent);
    void updateUseLocalModelOnly();
    static QString getModelErrorText(int code, bool hint);
    static QString getModelErrorHint(int code);
    // Once per process: hands the managers to the inference host and announces it.
    void onResourceSelected();
    bool isImageAiInitialised() const { return imageAiInitialised; }
    void reinitImageAi();
    void startDownCurDeviceModel();
    // Hands the managers to the inference host; a host that refuses them (no usable model of a
    // category) is logged and answered with the missing-model message instead of ending the
    // program. False on a refusal.
    bool initHostModels();

public slots:
    // The missing-model message of a failed model initialisation.
    void showAiModeNoExitsMessage();
    void initAiModelFail() { showAiModeNoExitsMessage(); }

public:
signals:
    void sendUpRandFlag();
    void sendUpImageAiInit();
    void modelDownloadLog(int level, QString log);
    void modelDownloadSpeed(QString file, qlonglong realSpeed, qlonglong avgSpeed);
    void modelDownloadFinished();
    // The switch finished on the main thread (after its dialog closed): refresh the preview.
    void deviceSwitched();

private:
    void refreshHardwareFacts();
    // Joins the custom list to the super-resolution manager (read again from its file).
    void attachCustomModels();
    bool useLocalModelOnly();
    void setUseLocalModelOnly(bool value);
    std::vector<std::string> styleValues();

    StoreLink store;
    InferenceEnvironment& environment;
    IImageAI& host;
    Hooks hooks;
    std::shared_ptr<ConfigModelApplication> modelApplication;
    std::unique_ptr<AIModelManager> modelManager;
    std::string commonModelFolder;
    std::shared_ptr<CustomOnnxModelManager> customList;
    bool essentialFiles = false;
    bool imageAiInitialised = false;
    QByteArray twoPassStyle = "moreDetail-v3";
    std::mutex switchMutex;
    std::thread switchWorker;
};
