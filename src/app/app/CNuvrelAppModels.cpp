// The application object's engine and device detection, model management and service slots: it
// owns the detected state, the adapter queries, the model services and the service slots, and
// forwards its operations and signals to them.

#include <future>

#include <QCoreApplication>

#include "src/app/app/AppUpdates.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/hardware/BackendDetection.h"
#include "src/app/hardware/DeviceListing.h"
#include "src/app/hardware/InferenceEnvironment.h"
#include "src/app/services/AppModelServices.h"
#include "src/app/services/AppServiceSlots.h"
#include "src/app/services/TrackingLink.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/app/settings/CLanguage.h"
#include "src/app/settings/ConfigWin.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/ui/kit/ClearDialog.h"
#include "src/ui/kit/KitServices.h"

// Builds the model services and the service slots, then forwards the application's calls to them
// and relays their signals. makeServices has to run before nearly all the forwarders, which use
// its objects unchecked, and mUpdates must exist before it. Device queries share one lazily made
// object guarded by mAdaptersMutex. Start-up threads meet at mDriverMutex: one condition holds
// back the runtime libraries until the graphics driver is in, the other tells a waiting thread
// whether the window may be built.
void CNuvrelApp::makeServices() {
    mEnvironment = std::make_unique<InferenceEnvironment>();
    // The store is asked for on every use: the data object makes it after the application.
    const StoreLink store(StoreLink::Source([] { return ConfigWin::getInstance()->currentStore(); }));
    AppModelServices::Hooks hooks;
    hooks.showMessage = [this](const QString& title, const QString& text, const QString& info,
                               const QStringList& buttons, int defaultIndex, QWidget* parent, int flag) {
        // The empty icon makes showMessageWithCheck fall back to the error icon, and a flag of 1
        // turns into its unregistered argument.
        return showMessage(title, text, info, buttons, defaultIndex, QString(), parent, flag == 1);
    };
    hooks.displayName = [this] { return getDisplayName(); };
    hooks.mainWindow = [this] { return getMainWindow(); };
    hooks.checkModelEnvironment = [] { return CNuvrelApp::checkModelEnvironment(); };
    hooks.beforeRuntimeLibraries = [this] {
        // The model check passed: the window may be built beside the engine's and the driver's loads.
        reportWindowPrerequisites();
        waitForGraphicsDriver();
    };
    hooks.makeSwitchingDialog = [](QWidget* parent) -> QWidget* {
        // The dialog is neither shown nor deleted here; that is left to whoever called the hook.
        auto* dialog = new ClearDialog(parent, true);
        dialog->setText(QCoreApplication::translate("CNuvrelApp", "Switching..."));
        return dialog;
    };
    mModelServices = new AppModelServices(store, *mEnvironment, ImageAI::Instance(), hooks);
    // The slots receive the model services, so those have to be made first.
    mServiceSlots = new AppServiceSlots(store, mModelServices);
    connect(mModelServices, &AppModelServices::sendUpRandFlag, this, &CNuvrelApp::sendUpRandFlag);
    connect(mModelServices, &AppModelServices::sendUpImageAiInit, this, &CNuvrelApp::sendUpImageAiInit);
    connect(mModelServices, &AppModelServices::modelDownloadSpeed, this, &CNuvrelApp::modelDownloadSpeed);
    connect(mModelServices, &AppModelServices::modelDownloadFinished, this,
            &CNuvrelApp::modelDownloadFinished);
    // Model downloads wait for the server-address fetch to end, whatever it found (the registry sits
    // below the application, so the application makes the link).
    connect(
        mUpdates.get(), &AppUpdates::updateLogUrlsFetched, this,
        [](bool) { AIModelManager::onLogUrlsFetched(); }, Qt::DirectConnection);
    connect(mServiceSlots, &AppServiceSlots::loadResAddFinish, this, &CNuvrelApp::loadResAddFinish);
    connect(mServiceSlots, &AppServiceSlots::sendRunEnabled, this, &CNuvrelApp::sendRunEnabled);
    TrackingLink::setContextProvider([] {
        TrackingLink::Context context;
        // Keeps the first two parts of the version: "3.2.1" becomes "3.2".
        context.version = QCoreApplication::applicationVersion().section('.', 0, 1);
        context.series = ConfigWin::getInstance()->readString("series", QString());
        context.language = CLanguage::getInstance()->getLang();
        return context;
    });
}

// ---- Engines and devices ----

void CNuvrelApp::detectBackendSupport() {
    BackendDetection().detectBackendSupport(*mEnvironment);
}

// Gives the one shared query object, making it on first use. The reference stays good only until
// setAdapterQueries replaces the object.
AdapterQueries& CNuvrelApp::getAdapterQueries() {
    std::lock_guard<std::mutex> lock(mAdaptersMutex);
    // If a listing was started ahead, get() waits for it and takes its result, which also leaves
    // the future invalid. Otherwise the list is made here. Either way the lock is held meanwhile,
    // so other callers wait instead of listing a second time.
    if (!mAdapters)
        mAdapters = mAdaptersAhead.valid() ? mAdaptersAhead.get() : makeAdapterQueries(mDataFolder);
    return *mAdapters;
}

// Ends the life of any object handed out before, so no caller may still hold a reference to it.
// Passing null makes the next getAdapterQueries build a new one.
void CNuvrelApp::setAdapterQueries(std::unique_ptr<AdapterQueries> queries) {
    std::lock_guard<std::mutex> lock(mAdaptersMutex);
    mAdapters = std::move(queries);
}

// Starts the slow listing on its own thread so that a later getAdapterQueries finds it done or
// under way. The data folder should be set by then, since its value is copied at this point.
void CNuvrelApp::listAdaptersAhead() {
    std::lock_guard<std::mutex> lock(mAdaptersMutex);
    // Does nothing when a list exists or is on its way. Replacing a running future would also
    // block here, as one from std::async waits for its thread when destroyed.
    if (mAdapters || mAdaptersAhead.valid()) return;
    // The folder is captured by value, so the thread never reads mDataFolder itself.
    mAdaptersAhead =
        std::async(std::launch::async, [folder = mDataFolder] { return makeAdapterQueries(folder); });
}

// Closes the gate that waitForGraphicsDriver waits at. It has to be called before the wait it is
// meant to hold, and each hold needs a releaseRuntimeLibraries, or the waiting thread never goes
// on.
void CNuvrelApp::holdRuntimeLibraries() {
    std::lock_guard<std::mutex> lock(mDriverMutex);
    mDriverPending = true;
}

void CNuvrelApp::releaseRuntimeLibraries() {
    {
        std::lock_guard<std::mutex> lock(mDriverMutex);
        mDriverPending = false;
    }
    // Notified after the lock is given up, so a woken thread does not run straight into a locked
    // mutex.
    mDriverLoaded.notify_all();
}

void CNuvrelApp::waitForGraphicsDriver() {
    std::unique_lock<std::mutex> lock(mDriverMutex);
    // The condition is tested before sleeping and after each wake-up, so a release that came
    // earlier is not missed and a spurious wake-up does no harm.
    mDriverLoaded.wait(lock, [this] { return !mDriverPending; });
}

// Called from the beforeRuntimeLibraries hook. It wakes waitForWindowPrerequisites, which has its
// own condition variable but shares the mutex with the driver gate.
void CNuvrelApp::reportWindowPrerequisites() {
    std::lock_guard<std::mutex> lock(mDriverMutex);
    mWindowPrerequisites = true;
    mWindowStep.notify_all();
}

// Frees a thread in waitForWindowPrerequisites even when the prerequisites were never reported;
// without it that thread could wait forever.
void CNuvrelApp::reportGraphicsSetUpEnded() {
    std::lock_guard<std::mutex> lock(mDriverMutex);
    mGraphicsSetUpEnded = true;
    mWindowStep.notify_all();
}

// Blocks until one of the two reports has come. True means the window may be built; false means
// the graphics set-up ended without the prerequisites being reported. If both have come, the
// answer is true.
bool CNuvrelApp::waitForWindowPrerequisites() {
    std::unique_lock<std::mutex> lock(mDriverMutex);
    mWindowStep.wait(lock, [this] { return mWindowPrerequisites || mGraphicsSetUpEnded; });
    return mWindowPrerequisites;
}

std::unique_ptr<AdapterQueries> CNuvrelApp::makeAdapterQueries(const QString& dataFolder) {
    // Listing the Vulkan devices loads every installed driver, LLVM among them, and holds the
    // dynamic loader's lock against the GUI thread's GL driver: a later start takes the list kept
    // in the data folder while no driver, device or loader setting has changed.
    const std::string cacheFile =
        dataFolder.isEmpty() ? std::string() : (dataFolder + "/vulkan-devices.json").toStdString();
    // Without a data folder the path stays empty instead of naming a file at the root of the file
    // system.
    return std::make_unique<AdapterQueries>(IAdapterSource::Create(cacheFile));
}

void CNuvrelApp::listD3D12Devices() {
    const StoreLink store(StoreLink::Source([] { return ConfigWin::getInstance()->currentStore(); }));
    // May wait for a listing started ahead, because it goes through getAdapterQueries.
    DeviceListing(store, getAdapterQueries()).listD3D12Devices(*mEnvironment);
    // Copied only after the listing has had the chance to update the environment.
    mHardwareChanged = mEnvironment->hardwareChanged;
}

std::vector<AdapterMemoryInfo> CNuvrelApp::listDisplayAdapters() {
    return getAdapterQueries().listDisplayAdapters();
}

bool CNuvrelApp::queryAdapterMemory(uint64_t adapterId, uint64_t* dedicatedLimit, uint64_t* sharedLimit,
                                    uint64_t* dedicatedResident, uint64_t* sharedResident) {
    return getAdapterQueries().queryAdapterMemory(adapterId, dedicatedLimit, sharedLimit, dedicatedResident,
                                                  sharedResident);
}

DeviceMemoryInfo CNuvrelApp::getGpuMemoryInfo() {
    return getAdapterQueries().getGpuMemoryInfo(getHardwareIndex());
}

// ---- Model management ----

void CNuvrelApp::loadModelManagers() {
    // The folder and the application are set before the managers load, and the essential-files
    // flag is read last so that it describes the state after loading.
    mModelServices->setCommonModelFolder(getUpdateDataDir());
    mModelServices->installModelApplication();
    mModelServices->loadModelManagers();
    mEssentialFiles = mModelServices->hasEssentialFiles();
}

AIModelManager* CNuvrelApp::getAIModelManager() const {
    // Can be called before makeServices and then gives null, unlike the forwarders below, which
    // need the services to exist.
    return mModelServices ? mModelServices->getAIModelManager() : nullptr;
}

std::shared_ptr<ModelManager> CNuvrelApp::getModelManager(const std::string& category) {
    return mModelServices->getModelManager(category);
}

QByteArray CNuvrelApp::getCurrentStyle() {
    return mModelServices->getCurrentStyle();
}

QByteArray CNuvrelApp::getTwoPassStyle() {
    return mModelServices->getTwoPassStyle();
}

int CNuvrelApp::getStyleIndex(const QByteArray& style) {
    return mModelServices->getStyleIndex(style);
}

bool CNuvrelApp::checkLocalModels(QWidget* parent) {
    return mModelServices->checkLocalModels(parent);
}

void CNuvrelApp::updateUseLocalModelOnly() {
    mModelServices->updateUseLocalModelOnly();
}

QString CNuvrelApp::getModelErrorText(int code, bool hint) {
    // A static function of the service class, as is the hint below, so both texts are available
    // even before makeServices.
    return AppModelServices::getModelErrorText(code, hint);
}

QString CNuvrelApp::getModelErrorHint(int code) {
    return AppModelServices::getModelErrorHint(code);
}

void CNuvrelApp::onResourceSelected() {
    // Only a selection made before the engine is initialised has an effect. Later ones return here
    // and skip the run-button update too.
    if (mModelServices->isImageAiInitialised()) return;
    mModelServices->onResourceSelected();
    updateRunEnabled();
}

void CNuvrelApp::reinitImageAi() {
    mModelServices->reinitImageAi();
}

bool CNuvrelApp::switchDevice(const QString& deviceName, bool silent) {
    return mModelServices->switchDevice(deviceName, silent);
}

void CNuvrelApp::startLoadModel() {
    mServiceSlots->startLoadModel();
}

void CNuvrelApp::startDownCurDeviceModel() {
    mModelServices->startDownCurDeviceModel();
}

void CNuvrelApp::initAiModelFail() {
    // Shows the same message as showAiModeNoExitsMessage; the failure itself is not passed on.
    mModelServices->showAiModeNoExitsMessage();
}

void CNuvrelApp::showAiModeNoExitsMessage() {
    mModelServices->showAiModeNoExitsMessage();
}

// ---- Service slots ----

void CNuvrelApp::setUpScale(int factor) {
    // The setters from here on keep nothing in the application: the slots object does the work,
    // and makeServices has connected its loadResAddFinish and sendRunEnabled to the application's
    // signals.
    mServiceSlots->setUpScale(factor);
}

void CNuvrelApp::setUseTwoPass(bool on) {
    mServiceSlots->setUseTwoPass(on);
}

void CNuvrelApp::setCurrentStyle(const QByteArray& style) {
    mServiceSlots->setCurrentStyle(style);
}

void CNuvrelApp::setTwoPassStyle(const QByteArray& style) {
    mServiceSlots->setTwoPassStyle(style);
}

void CNuvrelApp::setCustomScale(int width, int height) {
    mServiceSlots->setCustomScale(width, height);
}

void CNuvrelApp::setFaceEnhanEnabled(bool on) {
    mServiceSlots->setFaceEnhanEnabled(on);
}

void CNuvrelApp::setFaceEnhanBlend(int level) {
    mServiceSlots->setFaceEnhanBlend(level);
}

void CNuvrelApp::addImages() {
    mServiceSlots->addImages();
}

void CNuvrelApp::selectAllImages() {
    mServiceSlots->selectAllImages();
}

void CNuvrelApp::removeSelectedImages() {
    mServiceSlots->removeSelectedImages();
}

void CNuvrelApp::openGuide() {
    // Goes through openLink, so a link opener, if set, receives it and otherwise the address gets
    // its tracking parts. The support mail below goes straight to the kit.
    openLink(QStringLiteral("Guide"), AppServiceSlots::guideAddress(), QString(), QStringLiteral("licl"));
}

void CNuvrelApp::openSupportMail() {
    KitServices::current().openSupportMail();
}

void CNuvrelApp::emitLoadResAddFinish() {
    // Reached from the loadingClosed handler when a load added something; the signal itself comes
    // back through the connection made in makeServices.
    mServiceSlots->emitLoadResAddFinish();
}

void CNuvrelApp::resetLoadResAddFinish() {
    mServiceSlots->resetLoadResAddFinish();
}

void CNuvrelApp::updateRunEnabled() {
    // The temporary shared pointer lives until the call returns, so the raw pointer is good for
    // exactly that long and must not be kept by the slots. It can be null.
    mServiceSlots->updateRunEnabled(getLocalResourceManager().get());
}
