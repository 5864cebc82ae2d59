/*
 * Keeps the model managers, the stored settings and the inference host in step. At start-up
 * loadModelManagers creates the managers and has the host load its engines; the host gets the
 * models later, through initHostModels, first when a resource is selected. A device switch checks
 * the new device on a worker thread, then rebuilds the managers and initialises the host again.
 * The user's own models join the super_resolution manager through attachCustomModels. modelManager
 * is null until start-up has created it, so the methods that answer questions about models test it
 * first.
 */
#include "src/app/services/AppModelServices.h"

#include <algorithm>
#include <exception>

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include "src/app/hardware/AppLog.h"
#include "src/inference/imageai/CustomModelCatalogue.h"
#include "src/inference/imageai/IImageAI.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/inference/modelmanager/ConfigModelApplication.h"
#include "src/inference/modelmanager/CustomOnnxModelManager.h"
#include "src/inference/modelmanager/IModelApplication.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/SettingsAccess.h"
#include "src/foundation/utils/SettingsSchema.h"

namespace {

// Uses a fixed context, the same one as the QT_TRANSLATE_NOOP marks below, so the marked texts are
// found in the translation files.
QString Tr(const char* text) {
    return QCoreApplication::translate("CNuvrelApp", text);
}

}  // namespace

// Start-up creates a manager for each of these, and a device switch succeeds only if each one has
// valid model information for the new device.
const std::vector<std::string>& AppModelServices::categories() {
    static const std::vector<std::string> list = {"super_resolution", "faceenhancer", "yolo"};
    return list;
}

AppModelServices::AppModelServices(StoreLink store, InferenceEnvironment& environment, IImageAI& host,
                                   Hooks hooks, QObject* parent)
    : QObject(parent),
      store(std::move(store)),
      environment(environment),
      host(host),
      hooks(std::move(hooks)) {
    reloadStyles();
}

void AppModelServices::reloadStyles() {
    const auto settings = store.get();
    if (!settings) return;
    // The two-pass style starts as a copy of the stored style. Later changes to it stay in memory,
    // so calling this again discards them.
    twoPassStyle =
        QByteArray::fromStdString(SettingsAccess::GetString(settings.get(), SettingsSchema::UseModel1()));
}

AppModelServices::~AppModelServices() {
    // The worker uses modelManager and the environment, so it has to end before anything is
    // destroyed. Destroying a std::thread that is still joinable would also terminate the program.
    joinSwitchWorker();
    if (modelManager) modelManager->cancelAllDownloads();
    modelManager.reset();
}

void AppModelServices::installModelApplication(const std::string& programFolder) {
    modelApplication = std::make_shared<ConfigModelApplication>(store.get(), programFolder);
    if (!commonModelFolder.empty()) modelApplication->SetCommonModelFolder(commonModelFolder);
    if (hooks.applyNetworkProxy) modelApplication->SetProxyFunction(hooks.applyNetworkProxy);
    // The folder, the proxy function and the hardware facts are set before Install, so whoever
    // asks for the current application finds it complete.
    refreshHardwareFacts();
    IModelApplication::Install(modelApplication);
}

// Passes on a copy of the environment's values, not a link to them; each change of the hardware
// name must be followed by another call.
void AppModelServices::refreshHardwareFacts() {
    if (!modelApplication) return;
    ConfigModelApplication::HardwareFacts facts;
    facts.hardwareName = environment.hardwareName();
    facts.tensorRtUsable = environment.tensorRtSupported;
    facts.openVinoCpu = environment.openVinoCpuSupported;
    facts.openVinoGpu = environment.openVinoGpuSupported;
    facts.openVinoNpu = environment.openVinoNpuSupported;
    facts.tensorRtDevices = environment.tensorRtDevices;
    modelApplication->SetHardwareFacts(facts);
}

bool AppModelServices::useLocalModelOnly() {
    return SettingsAccess::GetBool(store.get().get(), SettingsSchema::UseLocalModelOnly());
}

void AppModelServices::setUseLocalModelOnly(bool value) {
    const auto settings = store.get();
    if (!settings) return;
    SettingsAccess::SetBool(settings.get(), SettingsSchema::UseLocalModelOnly(), value);
    settings->Save();
}

// ---- Start-up ----

void AppModelServices::loadModelManagers() {
    const auto settings = store.get();
    const std::vector<std::string> next =
        SettingsAccess::GetStrings(settings.get(), SettingsSchema::ModelsBaseUrlsNext());
    // A waiting server list replaces the current one and is saved at once. This has to come before
    // loadRuntimeLibraries, which checks the current list. An empty waiting list leaves the
    // current one as it is.
    if (!next.empty() && settings) {
        SettingsAccess::SetStrings(settings.get(), SettingsSchema::ModelsBaseUrls(), next);
        settings->Save();
    }
    const std::string hardware = environment.hardwareName();
    APP_LOG_INFO("Using Hardware: %s", hardware.c_str());
    if (!modelApplication) installModelApplication();
    // An application installed earlier may still hold older facts, so they are passed again even
    // when nothing was installed here.
    refreshHardwareFacts();

    modelManager = std::make_unique<AIModelManager>();
    // Made on the loading thread, which ends: the object lives with the application instead.
    if (thread() != modelManager->thread()) modelManager->moveToThread(thread());
    // Queued connections pass the download signals on in this object's thread, whichever thread
    // emits them.
    connect(modelManager.get(), &AIModelManager::sig_download_log, this, &AppModelServices::modelDownloadLog,
            Qt::QueuedConnection);
    connect(modelManager.get(), &AIModelManager::sig_download_speed, this,
            &AppModelServices::modelDownloadSpeed, Qt::QueuedConnection);
    connect(modelManager.get(), &AIModelManager::sig_download_finished, this,
            &AppModelServices::modelDownloadFinished, Qt::QueuedConnection);

    // Without the hook the files count as present. If they are missing, the method stops here:
    // modelManager exists, but no category managers have been created and no engine is loaded.
    essentialFiles = hooks.checkModelEnvironment ? hooks.checkModelEnvironment() : true;
    if (!essentialFiles) return;
    APP_LOG_INFO("Load Ai model managers");
    if (hooks.beforeRuntimeLibraries) hooks.beforeRuntimeLibraries();
    try {
        loadRuntimeLibraries();
    } catch (const BvException& error) {
        // No engine could be loaded: start-up ends with the missing-files message, not a crash.
        APP_LOG_ERROR("%s", error.what());
        essentialFiles = false;
    } catch (const std::exception& error) {
        APP_LOG_ERROR("%s", error.what());
        essentialFiles = false;
    }
}

void AppModelServices::loadRuntimeLibraries() {
    if (SettingsAccess::GetStrings(store.get().get(), SettingsSchema::ModelsBaseUrls()).empty())
        APP_LOG_WARN("No ai model server recorded in config file, download model file may fail!!!");
    const auto& names = AIModelManager::platformNames();
    // Looks the id up with find, so an unknown id gives an empty name and not an exception or a
    // new entry.
    auto name = [&](int id) {
        auto found = names.find(id);
        return found == names.end() ? std::string() : found->second;
    };
    // Collects the ids of the usable engines: 0 for ONNX, 2 for OpenVINO, 3 for TensorRT. Several
    // supported devices of one engine add its id once, so ONNX on CPU and GPU together with
    // TensorRT gives {0, 3}.
    std::vector<int> platforms;
    std::string text;
    if (environment.onnxCpuSupported || environment.onnxGpuSupported) {
        platforms.push_back(0);
        text += name(0);
    }
    if (environment.openVinoCpuSupported || environment.openVinoGpuSupported ||
        environment.openVinoNpuSupported) {
        platforms.push_back(2);
        text += '\t';
        text += name(2);
    }
    if (environment.tensorRtSupported) {
        platforms.push_back(3);
        text += '\t';
        text += name(3);
    }
    APP_LOG_INFO("Load image runtime libraries, %s", text.c_str());
    // The order matters: attachCustomModels needs the super_resolution manager that
    // createModelManagers makes, and updateUseLocalModelOnly asks the managers whether their files
    // are complete. An exception from the library loading skips the rest and is caught in
    // loadModelManagers.
    host.LoadInferenceLibraries(platforms);
    modelManager->createModelManagers(QString::fromStdString(environment.hardwareName()), categories());
    attachCustomModels();
    updateUseLocalModelOnly();
}

void AppModelServices::attachCustomModels() {
    if (!modelManager) return;
    auto manager = modelManager->getModelManager("super_resolution");
    if (!manager) return;
    // The list of the common model folder installed now (read again when that folder changed).
    const std::string folder = IModelApplication::Current() ? IModelApplication::Current()->CommonModelFolder() : "";
    if (folder.empty()) return;
    // rfind with position 0 tests whether the list's path begins with the folder. The added slash
    // keeps "/models2/list" from passing as a file in "/models". A list that still matches is
    // kept, with its entries.
    if (!customList || customList->listPath().rfind(folder + "/", 0) != 0)
        customList = std::make_shared<CustomOnnxModelManager>();
    // A new catalogue object: the host takes a changed category only from a new manager object.
    manager->setCustomModels(std::make_shared<CustomModelCatalogue>(nullptr, customList));
}

std::vector<CustomModelEntry> AppModelServices::customModels() {
    auto manager = modelManager ? modelManager->getModelManager("super_resolution") : nullptr;
    return manager ? manager->customEntries() : std::vector<CustomModelEntry>();
}

// Checks a model file, stores it in the user's list and offers it to the running host. The outcome
// carries the result either way: a refusal comes with a reason to show, and the list is changed
// only after the check has passed.
CustomModelCheck::Outcome AppModelServices::addCustomModel(const std::string& path, const std::string& name) {
    CustomModelCheck::Outcome outcome;
    // CustomModelCheck and RefreshModels need the concrete ImageAI; with another host the cast
    // gives null and the model is refused.
    auto* engines = dynamic_cast<ImageAI*>(&host);
    auto manager = modelManager ? modelManager->getModelManager("super_resolution") : nullptr;
    if (engines == nullptr || !manager || !customList) {
        outcome.refusal = CustomModelCheck::Refusal::RuntimeRefused;
        outcome.reason = tr("The inference engine is not ready; try again once a picture is open.").toStdString();
        return outcome;
    }
    const std::string style = CustomModelEntry::StyleOf(name);
    // The qualified call runs ModelInfoJson's own version even if ModelManager overrides it. An
    // empty name is refused together with a taken one.
    const std::vector<std::string> taken = manager->ModelInfoJson::getOptionValues("style");
    if (name.empty() || std::find(taken.begin(), taken.end(), style) != taken.end()) {
        outcome.refusal = CustomModelCheck::Refusal::Unreadable;
        outcome.reason = tr("The name \"%1\" is taken by a style of the program; choose another.")
                             .arg(QString::fromStdString(name))
                             .toStdString();
        return outcome;
    }
    outcome = CustomModelCheck(*engines).Check(path, name);
    if (!outcome.Usable()) return outcome;
    // One name, one model: another scale of the same name replaces it.
    customList->removeStyle(style);
    customList->addEntry(outcome.entry);
    try {
        customList->save();
    } catch (const std::exception& error) {
        // Reads the list again after the failed write, which drops the entry added in memory and
        // brings back a replaced one.
        customList->reload();
        outcome.refusal = CustomModelCheck::Refusal::Unreadable;
        outcome.reason = tr("The list of models cannot be written: %1").arg(error.what()).toStdString();
        return outcome;
    }
    APP_LOG_INFO("Custom model \"%s\" added: %s, x%d", name.c_str(), path.c_str(), outcome.entry.scale);
    // The new catalogue has to be attached before the host refreshes. If the host has no models
    // yet, the refresh is left out, because initHostModels will attach and pass them later.
    attachCustomModels();
    if (imageAiInitialised) engines->RefreshModels();
    return outcome;
}

bool AppModelServices::removeCustomModel(const std::string& style) {
    // An unknown style, or a list not yet created, returns false before anything is written.
    if (!customList || !customList->removeStyle(style)) return false;
    try {
        customList->save();
    } catch (const std::exception& error) {
        APP_LOG_ERROR("The list of custom models cannot be written: %s", error.what());
        customList->reload();
        return false;
    }
    APP_LOG_INFO("Custom model style %s removed", style.c_str());
    attachCustomModels();
    if (auto* engines = dynamic_cast<ImageAI*>(&host); engines && imageAiInitialised) engines->RefreshModels();
    return true;
}

// ---- Device switch ----

void AppModelServices::checkDeviceModels(const std::string& deviceName, bool silent,
                                         QPointer<QWidget> dialog) {
    // This method runs on the worker thread, so the dialog is closed by a queued call that its own
    // thread carries out. The call to done(0) ends the exec() in which switchDevice waits.
    auto closeDialog = [&] {
        if (!silent && dialog)
            QMetaObject::invokeMethod(dialog.data(), "done", Qt::QueuedConnection, Q_ARG(int, 0));
    };
    if (hooks.applyNetworkProxy) hooks.applyNetworkProxy();
    // The new device becomes current before the check. The first category that fails puts back the
    // old name and its facts and returns, before the settings are written, so the stored device
    // name stays as it was.
    const std::string previous = environment.hardwareName();
    environment.setHardwareName(deviceName);
    refreshHardwareFacts();
    APP_LOG_INFO("Check ai environment for %s", deviceName.c_str());
    for (const std::string& category : categories()) {
        // This manager serves the check only and is gone at the end of the pass; the lasting ones
        // are rebuilt by initModelManagers below.
        ModelManager manager(category, true);
        if (!manager.isValid()) {
            APP_LOG_INFO("Check model info for %s failed", category.c_str());
            environment.setHardwareName(previous);
            refreshHardwareFacts();
            closeDialog();
            return;
        }
        APP_LOG_INFO("Check model info for %s pass", category.c_str());
    }
    if (const auto settings = store.get()) {
        SettingsAccess::SetString(settings.get(), SettingsSchema::AiDeviceName(), deviceName);
        settings->Save();
    }
    if (modelManager && useLocalModelOnly() && !modelManager->hasAllLocalModels()) {
        setUseLocalModelOnly(false);
        emit sendUpRandFlag();
    }
    // The host is initialised again only if initModelManagers reports success, but
    // sendUpImageAiInit is emitted in both cases once the check has passed.
    if (modelManager && modelManager->initModelManagers(QString::fromStdString(deviceName), false))
        initHostModels();
    emit sendUpImageAiInit();
    closeDialog();
}

void AppModelServices::joinSwitchWorker() {
    // The lock is held during the join, so the worker must not take switchMutex itself: both sides
    // would then wait for ever.
    std::lock_guard<std::mutex> lock(switchMutex);
    if (switchWorker.joinable()) switchWorker.join();
}

bool AppModelServices::switchDevice(const QString& deviceName, bool silent) {
    QPointer<QWidget> dialog;
    if (!silent && hooks.makeSwitchingDialog) {
        QWidget* parent = hooks.mainWindow ? hooks.mainWindow() : nullptr;
        dialog = hooks.makeSwitchingDialog(parent);
    }
    // An earlier switch has to end first: assigning to a std::thread that is still joinable
    // terminates the program.
    joinSwitchWorker();
    {
        std::lock_guard<std::mutex> lock(switchMutex);
        // Name and dialog are captured by value, because the worker can outlast the caller's
        // arguments. The QPointer becomes null if the dialog is destroyed meanwhile.
        switchWorker = std::thread([this, name = deviceName.toStdString(), silent, dialog] {
            checkDeviceModels(name, silent, dialog);
        });
    }
    // A silent switch blocks the caller until the worker is done and does not emit deviceSwitched.
    if (silent) {
        joinSwitchWorker();
        return true;
    }
    if (dialog) {
        int result = -1;
        // Runs the dialog's event loop, so the window stays responsive while the worker checks. If
        // the worker finishes first, its queued done(0) waits until this loop runs and then ends
        // it. The dialog may be destroyed during the loop, hence the second test.
        QMetaObject::invokeMethod(dialog.data(), "exec", Qt::DirectConnection, Q_RETURN_ARG(int, result));
        if (dialog) dialog->deleteLater();
    } else {
        joinSwitchWorker();
    }
    // Neither this signal nor the return value tells whether the device was accepted;
    // checkDeviceModels may have put the previous one back.
    emit deviceSwitched();
    return true;
}

// ---- Model questions ----

std::shared_ptr<ModelManager> AppModelServices::getModelManager(const std::string& category) {
    std::shared_ptr<ModelManager> manager;
    // The result may be null, which is logged, so callers have to test it. styleValues asks the
    // manager directly and stays silent.
    if (modelManager) manager = modelManager->getModelManager(category);
    if (!manager)
        CLogLog1(LOGLEVEL_FAIL, "cnuvrelapp", __LINE__, "can't find model manager for catgory %s",
                 category.c_str());
    return manager;
}

std::vector<std::string> AppModelServices::styleValues() {
    if (!modelManager) return {};
    auto manager = modelManager->getModelManager("super_resolution");
    return manager ? manager->getOptionValues("style") : std::vector<std::string>();
}

QByteArray AppModelServices::getCurrentStyle() {
    const auto settings = store.get();
    std::string style = SettingsAccess::GetString(settings.get(), SettingsSchema::UseModel1());
    // Reading can also write: with ShowV2Model off, a stored style that the manager does not offer
    // is replaced by the first one offered and saved. With the values "a" and "b", a stored "c"
    // becomes "a". An empty list, as before start-up has finished, changes nothing.
    if (settings && !SettingsAccess::GetBool(settings.get(), SettingsSchema::ShowV2Model())) {
        const auto values = styleValues();
        if (!values.empty() && std::find(values.begin(), values.end(), style) == values.end()) {
            style = values.front();
            SettingsAccess::SetString(settings.get(), SettingsSchema::UseModel1(), style);
            settings->Save();
        }
    }
    return QByteArray::fromStdString(style);
}

QByteArray AppModelServices::getTwoPassStyle() {
    const bool showV2 = SettingsAccess::GetBool(store.get().get(), SettingsSchema::ShowV2Model());
    // Corrects the style by the same rule as getCurrentStyle, but only in memory; the settings are
    // not touched.
    if (!showV2) {
        const auto values = styleValues();
        if (!values.empty() &&
            std::find(values.begin(), values.end(), twoPassStyle.toStdString()) == values.end())
            twoPassStyle = QByteArray::fromStdString(values.front());
    }
    return twoPassStyle;
}

void AppModelServices::setCurrentStyleValue(const QByteArray& style) {
    const auto settings = store.get();
    if (!settings) return;
    SettingsAccess::SetString(settings.get(), SettingsSchema::UseModel1(), style.toStdString());
    settings->Save();
}

// Unlike setCurrentStyleValue this does not save, so the choice lasts until the next reloadStyles
// or the end of the program.
void AppModelServices::setTwoPassStyleValue(const QByteArray& style) {
    twoPassStyle = style;
}

int AppModelServices::getStyleIndex(const QByteArray& style) {
    auto manager = getModelManager("super_resolution");
    if (!manager) return 0;
    const auto options = manager->getOptions();
    if (std::find(options.begin(), options.end(), "style") == options.end()) return 0;
    const auto values = manager->getOptionValues("style");
    auto found = std::find(values.begin(), values.end(), style.toStdString());
    // The index counts in the order of the manager's values: "c" in "a", "b", "c" gives 2. An
    // unknown style gives 0, just like the first one, so 0 does not prove that the style exists.
    return found == values.end() ? 0 : static_cast<int>(found - values.begin());
}

// Returns false without a message while there is no model manager; the message appears only when
// the managers report missing files. It belongs to the given parent, or else to the main window.
bool AppModelServices::checkLocalModels(QWidget* parent) {
    if (!modelManager) return false;
    const bool complete = modelManager->hasAllLocalModels();
    if (!complete && hooks.showMessage) {
        QWidget* owner = parent ? parent : (hooks.mainWindow ? hooks.mainWindow() : nullptr);
        hooks.showMessage(
            hooks.displayName ? hooks.displayName() : QCoreApplication::applicationName(),
            Tr(QT_TRANSLATE_NOOP("CNuvrelApp", "Use local model failed!")),
            Tr(QT_TRANSLATE_NOOP(
                "CNuvrelApp",
                "The local models are not sufficient to complete the entire inference process. Please "
                "use the \"Download All Models\" feature and try again.")),
            {Tr(QT_TRANSLATE_NOOP("CNuvrelApp", "Close"))}, -1, owner, 1);
    }
    return complete;
}

// Turns the local-only setting off and saves that when local files are missing; the signal lets
// listeners update what they show.
void AppModelServices::updateUseLocalModelOnly() {
    if (!modelManager) return;
    if (useLocalModelOnly() && !modelManager->hasAllLocalModels()) {
        setUseLocalModelOnly(false);
        emit sendUpRandFlag();
    }
}

QString AppModelServices::getModelErrorHint(int code) {
    switch (code) {
        case 0:
            return Tr(QT_TRANSLATE_NOOP("CNuvrelApp", "Unknown error!"));
        case 1:
            return Tr(QT_TRANSLATE_NOOP("CNuvrelApp", "Please check the network proxy settings."));
        case 2:
        case 3:
            return Tr(QT_TRANSLATE_NOOP("CNuvrelApp", "Please use \"Download all models\" and try again"));
        // Codes outside 0 to 3 have no text; the empty string matches what getModelErrorText
        // returns for them.
        default:
            return QString();
    }
}

QString AppModelServices::getModelErrorText(int code, bool hint) {
    QString text;
    switch (code) {
        case 0:
            text = Tr(QT_TRANSLATE_NOOP("CNuvrelApp", "Unknown error!"));
            break;
        case 1:
            text = Tr(QT_TRANSLATE_NOOP("CNuvrelApp", "Model download failed!"));
            break;
        case 2:
        case 3:
            text = Tr(QT_TRANSLATE_NOOP("CNuvrelApp", "Model loading failed!"));
            break;
        default:
            return QString();
    }
    return hint ? text + getModelErrorHint(code) : text;
}

void AppModelServices::onResourceSelected() {
    if (imageAiInitialised) return;
    // Set before the work, so later selections return at once, even if this initialisation fails.
    // reinitImageAi ignores the flag and can run it again.
    imageAiInitialised = true;
    updateUseLocalModelOnly();
    initHostModels();
    emit sendUpImageAiInit();
}

void AppModelServices::reinitImageAi() {
    updateUseLocalModelOnly();
    initHostModels();
}

bool AppModelServices::initHostModels() {
    if (!modelManager) return false;
    // A device switch makes new managers: the user's models join them again.
    attachCustomModels();
    // On a device switch this runs on the worker thread, where an exception that escaped would
    // terminate the program. The catch blocks therefore turn whatever InitModels throws into a log
    // entry, a queued message and the result false.
    try {
        host.InitModels(modelManager->getModelManagers());
        return true;
    } catch (const std::exception& error) {
        APP_LOG_ERROR("Model initialisation failed: %s", error.what());
    } catch (...) {
        APP_LOG_ERROR("Model initialisation failed: unknown exception");
    }
    // The message belongs to the GUI thread, whichever thread initialised.
    QMetaObject::invokeMethod(this, "initAiModelFail", Qt::QueuedConnection);
    return false;
}

void AppModelServices::startDownCurDeviceModel() {
    // The catalogue's default number of parallel downloads.
    if (modelManager) modelManager->downloadDeviceModels(DeviceDownloadTask().downloadThreadsCount);
}

void AppModelServices::showAiModeNoExitsMessage() {
    // Without the hook nothing is shown. Without a main window hook the message gets a null
    // parent.
    if (!hooks.showMessage) return;
    hooks.showMessage(
        QString(), Tr(QT_TRANSLATE_NOOP("CNuvrelApp", "Model files missing")),
        Tr(QT_TRANSLATE_NOOP("CNuvrelApp", "Fix this issue by using the \"Download All Models\" feature")),
        {Tr(QT_TRANSLATE_NOOP("CNuvrelApp", "Close"))}, -1, hooks.mainWindow ? hooks.mainWindow() : nullptr,
        1);
}
