#include "src/app/app/CNuvrelApp.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/app/services/AppModelServices.h"
#include "src/app/services/AppServiceSlots.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <QDateTime>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTranslator>
#include <QWidget>

#include "src/app/app/AppEventRelay.h"
#include "src/app/app/AppExport.h"
#include "src/app/app/AppUpdates.h"
#include "src/app/app/AppWindowState.h"
#include "src/app/app/CWinNuvrelData.h"
#include "src/app/app/IAppWindows.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/foundation/log/CLog.h"
#include "src/platform/process/ExitGuard.h"
#include "src/platform/process/QuitRequestServer.h"
#include "src/platform/process/TerminationSignals.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/ui/kit/AppVersion.h"
#include "src/app/loadprocess/DownloadLogWidget.h"
#include "src/app/loadprocess/LoadProcessManager.h"

std::atomic<CNuvrelApp*> CNuvrelApp::sInstance{nullptr};

namespace {
std::atomic<bool> gExecRan{false};
}

CNuvrelApp::CNuvrelApp(int& argc, char** argv) : QApplication(argc, argv) {
    // The import's side limit is the host path's, not the largest texture side: the enhancement
    // and the export work in host memory, and the decoders keep the pixel budget.
    setMaxImageSize(static_cast<int>(PixelBudget::kMaxSide), static_cast<int>(PixelBudget::kMaxSide));
    mPlatformNames = {
        {0, QStringLiteral("ONNX")}, {2, QStringLiteral("OpenVINO")}, {3, QStringLiteral("TensorRT")}};
    mRuntimeAliases = {{"default", "onnx"},
                       {"openvino", "onnx"},
                       {"onnx", "onnx"},
                       {"tensorrt861-6.1", "tensorrt861-rt601"},
                       {"tensorrt861-7.5", "tensorrt861-rt705"},
                       {"tensorrt861-8.6", "tensorrt861-rt806"},
                       {"tensorrt861-8.9", "tensorrt861-rt809"}};
    std::srand(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    // First, so that the windows' listeners on it hear every signal from the start.
    mEvents = new AppEventRelay(*this);
    mUpdates = std::make_unique<AppUpdates>(
        *this, *this, *mEvents,
        AppUpdates::Hooks{[this](bool delay) { fetchUpdateUrls(delay); }, [this] { applyNetworkProxy(); }});
    makeServices();
    const auto handPanels = [this](IAppPanels* panels) {
        if (mServiceSlots) mServiceSlots->setPanels(panels);
    };
    mWindowState = std::make_unique<AppWindowState>(
        AppWindowState::Hooks{[this] { return mMainWindow.data(); }, handPanels});
    mExport = std::make_unique<AppExport>(
        *this, *mServiceSlots,
        AppExport::Hooks{[this] { return mMainWindow.data(); }, [this] { return mWindows.get(); }});
    setApplicationName(QStringLiteral("Nuvrel Pixelmend"));
    installAppVersion();
    mKitServices = std::make_unique<AppKitServices>();
    KitServices::install(mKitServices.get());
    installSettingsServices();
    makeWindows();
    qRegisterMetaType<ResourcePtr>("ResourcePtr");
    qRegisterMetaType<CellPtr>("CellPtr");
    qRegisterMetaType<BlockPtr>("BlockPtr");
    qRegisterMetaType<std::vector<VideoAIEffect::Operation>>("std::vector<VideoAIEffect::Operation>");
    qRegisterMetaType<VideoAIEffect::ModelsInfo>("VideoAIEffect::ModelsInfo");
    qRegisterMetaType<std::vector<std::string>>("std::vector<std::string>");

    const AppCommandLine line = AppCommandLine::parse(arguments());
    mCrashReporter = line.crashReporter;
    mCrashDumpPath = line.crashDumpPath;
    mLogPath = line.crashLogPath;
    mQuietMode = line.quiet;
    // The first application object is the running one; tests make theirs the same way.
    CNuvrelApp* expected = nullptr;
    sInstance.compare_exchange_strong(expected, this);
    if (sInstance.load() == this) {
        DialogRegistry::install(mWindowState.get());
        IAppContext::install(this);
    }
}

CNuvrelApp::~CNuvrelApp() {
    // A quit before the splash closed (a termination signal, a quit request) returns from the event
    // loop while the loading thread still works in this object's members and model services: they
    // go only once it has finished. It needs nothing of this thread, so it always finishes.
    if (mData && !mData->WaitLoadingFinished(std::chrono::milliseconds(0))) {
        CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__, "closing during start-up: waiting for the loading thread");
        while (!mData->WaitLoadingFinished(std::chrono::seconds(1))) {
        }
    }
    KitServices::install(nullptr);
    uninstallSettingsServices();
    if (DialogRegistry::installed() == mWindowState.get()) DialogRegistry::install(nullptr);
    stopServerFetches();
    if (mModelConfigThread.joinable()) mModelConfigThread.join();
    delete mDownloadLog;
    mDownloadLog = nullptr;
    if (mServerFetchThread.joinable()) mServerFetchThread.join();
    // The device-switch worker and the model managers go before the windows they report to.
    delete mServiceSlots;
    mServiceSlots = nullptr;
    delete mModelServices;
    mModelServices = nullptr;
    // Widgets go before the application they belong to, and before its members: their destructors
    // call back into this object (the player panel clears the player it recorded here). A window
    // built ahead but never shown (a quit before the splash closed) is the window factory's: it goes
    // here too, not with the factory among the members after this body.
    delete mMainWindow.data();
    mWindows.reset();
    delete mQuitServer;
    mQuitServer = nullptr;
    delete mTermination;
    mTermination = nullptr;
    CLogSetObserver(nullptr);
    delete mLoadManager;
    mLoadManager = nullptr;
    if (IAppContext::current() == this) IAppContext::install(nullptr);
    CNuvrelApp* self = this;
    sInstance.compare_exchange_strong(self, nullptr);
}

CNuvrelApp* CNuvrelApp::instance() {
    return sInstance.load();
}

const AppCommandLine& CNuvrelApp::commandLine() {
    return AppCommandLine::current();
}

QString CNuvrelApp::resolveDataFolder() {
    return IAppContext::defaultDataFolder();
}

int CNuvrelApp::restartProgram(const QString& program, const ProcessStarter& starter, int attempts,
                               int pauseMs) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        if (starter(program)) return 0;
    }
    return kRestartCode;
}

int CNuvrelApp::exec(int argc, char** argv) {
    if (sInstance.load() != nullptr || gExecRan.exchange(true)) {
        qWarning("CNuvrelApp::exec should only run once!!!!!");
        return kSecondExecCode;
    }
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    AppCommandLine::setCurrent(AppCommandLine::parse(args));

    QCoreApplication::addLibraryPath(QStringLiteral("./"));
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    QCoreApplication::setAttribute(Qt::AA_NativeWindows, false);
    // No Qt OpenGL context: the preview draws on EGL contexts of its own, and a shared Qt context
    // would load the GL driver while the application object is made, before the splash.

    int code = 0;
    bool ran = false;
    {
        CNuvrelApp app(argc, argv);
        app.mDataFolder = resolveDataFolder();
        std::unique_ptr<QLockFile> instanceLock;
        bool refused = false;
        bool raised = false;
        if (!app.mCrashReporter) {
            QDir().mkpath(app.mDataFolder);
            ::chmod(QFile::encodeName(app.mDataFolder).constData(), 0700);
            instanceLock = std::make_unique<QLockFile>(app.mDataFolder + "/NuvrelPixelmend.lock");
            // Never stale by age; a lock whose process is gone is freed.
            instanceLock->setStaleLockTime(0);
            if (!instanceLock->tryLock(0)) {
                CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__, "Already has one programe running!");
                refused = true;
                // The running program shows its window instead of a second one starting.
                // With pictures named, the running program adds them (a file manager's "Open with").
                const QStringList& files = AppCommandLine::current().files;
                raised = files.isEmpty() ? QuitRequestServer::requestRaise(app.mDataFolder, 10000)
                                         : QuitRequestServer::requestOpen(app.mDataFolder, files, 10000);
                std::fprintf(stderr, "%s\n",
                             !raised ? "Pixelmend is already running with this data folder, but did not answer."
                             : files.isEmpty()
                                 ? "Pixelmend is already running: its window was brought to the front."
                                 : "Pixelmend is already running: the pictures were passed to it.");
            } else {
                QLockFile upgrade(app.mDataFolder + "/Pixelmend Upgrade.lock");
                if (!upgrade.tryLock(0)) refused = true;
                upgrade.unlock();
            }
        }
        if (refused) {
            code = raised ? 0 : -1;
        } else {
            app.initDataAndLogging();
            if (app.mData && !app.mPreLoadFailed) {
                ran = true;
                code = QApplication::exec();
                CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__, "QApplication exec end!");
            } else {
                QCoreApplication::quit();
                code = -1;
            }
        }
        if (instanceLock) instanceLock->unlock();
    }
    // The program's own end: exit runs in full from here.
    ExitGuard::Arm({});
    // The inference engines end with the run, once nothing that runs models is left: ONNX
    // Runtime, loaded after the process-wide host was made, has its static objects destroyed at
    // exit before the host's, so an engine left to the host's destructor tore its runtime
    // environment down over the runtime's destroyed state.
    if (ran) {
        if (auto* host = dynamic_cast<ImageAI*>(&ImageAI::Instance())) host->UnloadEngines();
    }
    if (code == kRestartCode) {
        const QString program = QString::fromLocal8Bit(argv[0]);
        const QString self = QFileInfo("/proc/self/exe").canonicalFilePath();
        code = restartProgram(self.isEmpty() ? program : self,
                              [](const QString& exe) { return QProcess::startDetached(exe, QStringList()); });
    }
    return code;
}

std::shared_ptr<CConfigurations> CNuvrelApp::getConfigurations() {
    if (mData && mConfigurations.expired()) mConfigurations = mData->GetConfigurations();
    return mConfigurations.lock();
}

std::shared_ptr<LocalResourceManager> CNuvrelApp::getLocalResourceManager() const {
    return mData ? mData->GetLocalResourceManager() : nullptr;
}

std::string CNuvrelApp::getUpdateDataDir() const {
    return (mDataFolder + "/CommomModel").toStdString();
}

QString CNuvrelApp::getHardwareName() const {
    return QString::fromStdString(mEnvironment->hardwareName());
}

void CNuvrelApp::setHardwareName(const QString& name) {
    mEnvironment->setHardwareName(name.toStdString());
}

int CNuvrelApp::getHardwareIndex() const {
    return mEnvironment->hardwareIndex();
}

QStringList CNuvrelApp::getDeviceNames() const {
    QStringList names;
    for (const auto& device : mEnvironment->hardwareDevices) names << QString::fromStdString(device.name);
    return names;
}

QString CNuvrelApp::getDeviceDisplayName(const QString& name) const {
    for (const auto& device : mEnvironment->hardwareDevices) {
        if (QString::fromStdString(device.name) != name) continue;
        const QString description = QString::fromStdString(device.description).trimmed();
        return description.isEmpty() ? name : description;
    }
    return name;
}

int CNuvrelApp::getUpScale() const {
    return mServiceSlots ? mServiceSlots->getUpScale() : 2;
}

void CNuvrelApp::getCustomScale(int& width, int& height) const {
    width = -1;
    height = -1;
    if (mServiceSlots) mServiceSlots->getCustomScale(width, height);
}

int CNuvrelApp::getFaceEnhanBlend() const {
    return mServiceSlots ? mServiceSlots->getFaceEnhanBlend() : 1;
}

bool CNuvrelApp::getFaceEnhanEnabled() const {
    return mServiceSlots && mServiceSlots->getFaceEnhanEnabled();
}

bool CNuvrelApp::getUseTwoPass() const {
    return mServiceSlots && mServiceSlots->getUseTwoPass();
}

void CNuvrelApp::setMaxImageSize(int width, int height) {
    mMaxImageWidth = width;
    mMaxImageHeight = height;
}

void CNuvrelApp::saveLocalResources() {
    auto resources = getLocalResourceManager();
    if (!resources || mDataFolder.isEmpty()) return;
    try {
        resources->Save((mDataFolder + "/localRes.json").toStdString());
    } catch (const std::exception& e) {
        CLogLog1(LOGLEVEL_WARN, kSourceName, __LINE__, "saving localRes.json failed: %s", e.what());
    }
}

void CNuvrelApp::fetchUpdateUrls(bool delay) {
    if (mServerFetchRunning.load()) return;
    if (mServerFetchThread.joinable()) mServerFetchThread.join();
    mServerFetchRunning = true;
    mServerFetchThread = std::thread([this, delay] { fetchServerAddresses(delay); });
}

