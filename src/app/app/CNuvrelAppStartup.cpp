// CNuvrelApp: data folder, log and crash set-up, the start-up hooks and the init slot.
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QFile>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTranslator>
#include <QUrl>

#include "src/app/app/AppUpdateApplication.h"
#include "src/app/app/AppWindowState.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/app/CWinNuvrelData.h"
#include "src/app/app/IAppWindows.h"
#include "src/app/services/AppModelServices.h"
#include "src/app/services/SystemHelpers.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/CLanguage.h"
#include "src/app/settings/ConfigWin.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/platform/desktop/WindowActivation.h"
#include "src/platform/desktop/XServerAnswer.h"
#include "src/foundation/log/CLog.h"
#include "src/platform/process/ExitGuard.h"
#include "src/platform/process/FaultHandler.h"
#include "src/platform/process/QuitRequestServer.h"
#include "src/platform/process/TerminationSignals.h"
#include "src/platform/process/XConnectionLoss.h"
#include "src/pipeline/player/IPlayerZELQ.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/host/plugins/AppHostServices.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/ui/kit/KitServices.h"
#include "src/app/loadprocess/LoadProcessManager.h"
#include "src/app/settingwindow/BugReporter.h"
#include "src/ui/kit/UIStyle.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/SettingsSchema.h"

#define APP_LOG(level, ...) CLogLog1(level, CNuvrelApp::kSourceName, __LINE__, __VA_ARGS__)

namespace {

const char* const kModelCategories[] = {"super_resolution", "faceenhancer", "yolo"};
constexpr const char* kErrorIcon = ":/res/svg/errormsgIco.svg";
constexpr const char* kDownloadPage = "https://www.nuvrel.com/pixelmend/download.html";
constexpr int kModelPathRetries = 10;

}  // namespace

bool CNuvrelApp::ensureConfigFile() const {
    // The settings may hold the proxy password: the file is the owner's alone.
    const QString path = mDataFolder + "/config.json";
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
        file.write("{}");
    }
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void CNuvrelApp::installLogObserver() {
    CLogSetObserver([this](const CLogRecord& record) {
        if (record.level != LOGLEVEL_FAIL) return;
        QMetaObject::invokeMethod(this, "onFatalLog", Qt::QueuedConnection,
                                  Q_ARG(QString, QString::fromStdString(record.message)));
    });
}

void CNuvrelApp::initDataAndLogging() {
    QDir().mkpath(mDataFolder);
    mLoadManager = new LoadProcessManager();
    mLoadManager->setQuietMode(mQuietMode);
    mLoadManager->setInitTarget(this);
    connect(mLoadManager, &LoadProcessManager::startupFailed, this, &CNuvrelApp::onStartupFailed);
    connectLoadManager();

    mData = CWinNuvrelData::createDataObject();
    if (!mData) return;
    SetStaticOpenImageFunctions(&CNuvrelApp::convertImageBuffer, &CNuvrelApp::releaseImageBuffer);
    ensureConfigFile();
    try {
        mData->Init(mDataFolder.toStdString());
    } catch (const std::exception& e) {
        qWarning("settings could not be loaded: %s", e.what());
        mData.reset();
        return;
    }
    mConfigurations = mData->GetConfigurations();
    IUpdateApplication::Install(std::make_shared<AppUpdateApplication>());

    const bool console = qgetenv("QTCREATOR_OUTPUT") == "1";
    if (!mCrashReporter) {
        const QString logFolder = CGlobal::getInstance()->storageSettings().getSaveLog();
        QDir().mkpath(logFolder);
        CLogStart(logFolder.toUtf8().constData());
        mLogPath = QString::fromStdString(CLogFilePath());
        const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss");
        mCrashDumpPath =
            QString::fromStdString(FaultHandler::reportPath(logFolder.toStdString(), stamp.toStdString()));
        FaultHandler::install(mCrashDumpPath.toStdString(), mLogPath.toStdString());
    }
    CLogSetMinLevel(console ? LOGLEVEL_DEBUG : LOGLEVEL_INFO);
    if (!mCrashReporter) installLogObserver();
    APP_LOG(LOGLEVEL_INFO, "Source revision: %s", PM_SOURCE_REVISION);
    APP_LOG(LOGLEVEL_INFO, "Build date: %s", PM_BUILD_DATE);

    if (mCrashReporter) {
        // The reporter needs neither plug-ins nor GL: it only shows the report of the crashed run.
        QMetaObject::invokeMethod(this, "init", Qt::QueuedConnection);
        return;
    }

    mQuitServer = new QuitRequestServer(this);
    if (!mQuitServer->listen(mDataFolder)) APP_LOG(LOGLEVEL_WARN, "quit request server could not listen");
    connect(mQuitServer, &QuitRequestServer::quitRequested, this, &QCoreApplication::quit);
    connect(mQuitServer, &QuitRequestServer::raiseRequested, this, &CNuvrelApp::bringToFront);
    connect(mQuitServer, &QuitRequestServer::openRequested, this, &CNuvrelApp::openFromOutside);
    mTermination = new TerminationSignals(this);
    mTermination->install();
    connect(mTermination, &TerminationSignals::terminationRequested, this, [this](int signalNumber) {
        APP_LOG(LOGLEVEL_INFO, "signal %d: closing", signalNumber);
        QCoreApplication::quit();
    });
    // A log-off is never refused; the image list is saved on the way out.
    connect(this, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { saveLocalResources(); });
    connect(this, &QCoreApplication::aboutToQuit, this, &CNuvrelApp::saveLocalResources);

    // Xlib's exit(1) on a broken X connection keeps its display locked while it destroys the static
    // objects under the running threads: the process ends at once instead (Qt's handler is replaced).
    XConnectionLoss::Arm();
    // A fault after the X server has closed the connection is the server's loss, not the program's.
    FaultHandler::setWindowSystemSocket(XServerAnswer::ConnectionSocket());
    // Qt's X platform calls exit(1) on this thread when the X connection breaks. An exit from inside
    // the program's run is never its own end (that returns from the event loop, which disarms this):
    // the static objects must not be destroyed under the threads still running (the loading thread,
    // the device creator's, the font list's, the preview's), so the process ends at once.
    ExitGuard::Arm([data = std::weak_ptr<CNuvrelData>(mData)] {
        const std::shared_ptr<CNuvrelData> root = data.lock();
        if (root && !root->WaitLoadingFinished(std::chrono::milliseconds(0))) {
            APP_LOG(LOGLEVEL_WARN, "exit during start-up: ending without waiting for the loading thread");
        } else {
            APP_LOG(LOGLEVEL_WARN, "exit during the run: ending without destroying what running threads use");
        }
        return true;
    });
    mData->initPluginEnvironment(&LoadProcessManager::ApplicationInitProgressCallback, mLoadManager);
}

void CNuvrelApp::applyInstallFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) return;
    QByteArray content;
    if (file.open(QIODevice::ReadOnly)) content = file.readAll();
    file.close();
    if (!content.isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(content, &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            const QJsonObject object = document.object();
            ConfigWin* config = ConfigWin::getInstance();
            const QString lang = object.value("lang").toString();
            if (!lang.isEmpty()) config->saveString("lang", lang);
            if (object.contains("series")) config->saveString("series", object.value("series").toString());
            const QString version = object.value("version").toString();
            if (!version.isEmpty()) config->saveString("version", version);
        }
    }
    QFile::remove(path);
}

bool CNuvrelApp::preLoad() {
    applyInstallFile(mDataFolder + "/install.json");
    loadTranslator();
    // The splash comes before the GL driver: loading Mesa and making the first context is the
    // longest step of start-up, and the user sees at once that the program started.
    if (mLoadManager) mLoadManager->showSplash();
    // After the splash: the adapter listing loads every Vulkan driver (LLVM among them), and while
    // one thread loads a library the others' library loads (Qt's image and font plug-ins) wait.
    listAdaptersAhead();
    // The loading thread reaches the engine library (ONNX Runtime, the largest of its loads) while
    // this thread loads the GL driver (Mesa with LLVM, mostly relocation); both hold the dynamic
    // loader's lock, so the GL set-up, which the window waits for, waited for the engine's load as
    // well. The engine now comes after the driver, beside this thread's first context.
    holdRuntimeLibraries();
    return true;
}

bool CNuvrelApp::prepareGraphics() {
    // The worker threads' spare GL devices are made between the GUI thread's events, not in one
    // block before the splash: fifty contexts take most of a second on a busy software renderer.
    // They wait until the preview player has its contexts (or a worker asks for one): until then
    // they would only take processor time from the window being built and painted. The creator is
    // made here, so this thread is its GUI thread whichever thread makes the main context.
    if (!DeviceCreator::Instance()->IsGuiThread())
        APP_LOG(LOGLEVEL_ERROR,
                "GL device creator made off the GUI thread: workers' device requests will "
                "wait for their time-out and make their devices themselves");
    DeviceCreator::Instance()->SetBackgroundStocking(true);
    DeviceCreator::Instance()->HoldBackSpares(true);
    // The window's icons load Qt's SVG icon engine: loaded now, before the driver's load holds the
    // dynamic loader's lock, the window's construction below does not wait for that load.
    const QIcon iconEngine(QString::fromLatin1(kErrorIcon));
    Q_UNUSED(iconEngine);
    bool graphics = false;
    {
        // The GL set-up (the display, which loads the driver: Mesa's EGL and LLVM, mostly relocation;
        // then the process's main context) runs on a thread of its own, while this thread builds the
        // main window, which needs no GL. The loading thread's engine libraries wait for the driver
        // whatever happens there, or a start that failed would never end (the caller waits for that
        // thread when this returns false); a failure shows below.
        const auto setUp = [this, &graphics] {
            // The GUI thread stops waiting for the window's prerequisites here at the latest.
            const auto ended = qScopeGuard([this] { reportGraphicsSetUpEnded(); });
            try {
                {
                    const auto release = qScopeGuard([this] { releaseRuntimeLibraries(); });
                    DeviceCreator::OpenDisplay();
                }
                GLInfo info;
                // The texture side no longer limits the import: pictures beyond it are enhanced and
                // exported on the host, and drawn on the screen from host-made levels.
                graphics = InitPlayerDevices(info);
                // The preview player's contexts are made on the device creator's thread while
                // start-up goes on (before its spares), so the player comes soon after the window
                // without holding it.
                if (graphics) PreparePlayerDevices(nullptr, {});
            } catch (const std::exception& e) {
                APP_LOG(LOGLEVEL_ERROR, "GL set-up failed: %s", e.what());
                graphics = false;
            }
        };
        std::thread driver;
        try {
            driver = std::thread(setUp);
        } catch (const std::system_error&) {
            setUp();
        }
        const auto join = qScopeGuard([&driver] {
            if (driver.joinable()) driver.join();
        });
        // The window's construction waits for the loading thread's environment step (theme,
        // settings, engines, the model check), not for its engine and plug-ins, which follow the
        // driver's load: it runs beside both. It waits no longer than the GL set-up, as this thread
        // did before: a step that comes later (or never: a failed check) leaves the build to
        // prepareInit, with the event loop running meanwhile.
        if (waitForWindowPrerequisites())
            buildMainWindowAhead();
        else
            APP_LOG(LOGLEVEL_INFO,
                    "GL set-up over before the window's prerequisites: no window built beside it");
    }
    if (graphics) return true;
    APP_LOG(LOGLEVEL_ERROR, "OpenGL 3.3 is not available: the preview cannot run");
    // The loading thread runs on: what it reports from now on is dropped, so that the message's own
    // event loop neither shows the splash again nor builds the window.
    mPreLoadFailed = true;
    if (mLoadManager) mLoadManager->abandon();
    // The driver warning; without OpenGL nothing else could be shown, so the program ends.
    showMessage(QString(), tr("Graphics driver not supported"),
                tr("Pixelmend needs OpenGL 3.3 or later. Please update the graphics driver and start again."),
                {tr("Close")}, 0, QString(), nullptr, true);
    return false;
}

void CNuvrelApp::loadTranslator() {
    mCurrentLanguage = CLanguage::getInstance()->getSavedLanguage();
    if (mTranslator) {
        removeTranslator(mTranslator);
        delete mTranslator;
        mTranslator = nullptr;
    }
    mTranslator = new QTranslator(this);
    // A missing translation leaves the English texts.
    if (mTranslator->load(QString(":/translations/GUI_NuvrelUI_%1.qm").arg(mCurrentLanguage))) {
        installTranslator(mTranslator);
    }
    CGlobal::getInstance()->initOptionTables();
}

bool CNuvrelApp::initEnvironment() {
    APP_LOG(LOGLEVEL_INFO, "start init window style");
    const QString style = ConfigWin::getInstance()->readString("style", QString());
    UIStyle::getInstance()->setUiStyle(
        style == QLatin1String("Light") ? QStringLiteral("Light") : QStringLiteral("Dark"),
        CLanguage::getInstance()->getLang());
    if (mWindows) mWindows->addPropertyPanels();

    initUserSettings();

    if (mModelServices) mModelServices->reloadStyles();
    detectBackendSupport();
    listD3D12Devices();
    loadModelManagers();
    return true;
}

bool CNuvrelApp::checkModelEnvironment() {
    const QString base = CGlobal::getInstance()->modelSettings().getModelPath();
    if (base.isEmpty()) {
        APP_LOG(LOGLEVEL_INFO, "Model base path not set!!!");
        return false;
    }
    APP_LOG(LOGLEVEL_INFO, "Model base path: %s", base.toUtf8().constData());
    APP_LOG(LOGLEVEL_INFO, "Check local ai environment");
    for (const char* category : kModelCategories) {
        ModelManager manager(category, true);
        if (!manager.isValid()) {
            APP_LOG(LOGLEVEL_INFO, "Check model info for %s failed", category);
            return false;
        }
        APP_LOG(LOGLEVEL_INFO, "Check model info for %s pass", category);
    }
    return true;
}

void CNuvrelApp::initUserSettings() {
    ExportSettings& exports = CGlobal::getInstance()->exportSettings();
    ModelSettings& models = CGlobal::getInstance()->modelSettings();
    StorageSettings& storage = CGlobal::getInstance()->storageSettings();
    ViewSettings& view = CGlobal::getInstance()->viewSettings();
    const QString fallback = mDataFolder + "/model";
    QString candidate = models.getModelPath();
    if (candidate.isEmpty()) {
        candidate = fallback;
        models.setModelPath(candidate);
    }
    for (int retries = 0;;) {
        try {
            if (!diropt::Exists(candidate.toStdString())) diropt::CreateDirectories(candidate.toStdString());
            break;
        } catch (const std::exception&) {
            APP_LOG(LOGLEVEL_WARN, "Model path %s not avaliable!!!", candidate.toUtf8().constData());
            candidate = fallback;
            if (retries == kModelPathRetries) {
                APP_LOG(LOGLEVEL_FAIL, "Can't create model path on %s", candidate.toUtf8().constData());
                return;
            }
            ++retries;
        }
    }

    const QString temp = storage.getStoragedImagePath();
    if (temp.isEmpty() || !SystemHelpers::isFolderWritable(temp)) {
        // The default ends in the temporary-folder name, so clearing it never empties a shared folder.
        ConfigWin::getInstance()->saveString(SettingsSchema::StoragedImagePath(),
                                             StorageSettings::defaultImageTempPath());
    }
    if (!SystemHelpers::isFolderWritable(exports.getExpPath()))
        exports.setExpPath(ExportSettings::defaultExpPath());
    if (!ConfigWin::getInstance()->containsKey("MAXIMUM_TILE_SIZE")) {
        models.setMaximumTileSize(models.getMaximumTileSize());
    }
    if (models.getBulidData() == 0) {
        models.setBulidData(static_cast<int>(QDateTime::currentSecsSinceEpoch()));
    }
    mWindowState->setListExpanded(view.getResVerModel());
    if (storage.getSaveCache()) StorageSettings::clearFolderFiles(storage.getStoragedImagePath());
}

void CNuvrelApp::buildMainWindowAhead() {
    if (mWindowBuiltAhead || mPreLoadFailed || mCrashReporter || mFatalShown.load() || mHardwareChanged)
        return;
    if (!mWindows) return;
    mWindowBuiltAhead = true;
    mWindows->prepareMainWindow();
    APP_LOG(LOGLEVEL_INFO, "main window built ahead");
}

void CNuvrelApp::prepareInit() {
    // Usually built already, beside the GL set-up (prepareGraphics); here when it could not be then.
    if (!mEssentialFiles.load()) return;
    buildMainWindowAhead();
}

void CNuvrelApp::init() {
    if (mCrashReporter) {
        QPointer<BugReporter> reporter = new BugReporter(nullptr, mCrashDumpPath, mLogPath);
        reporter->exec();
        if (reporter) reporter->deleteLater();
        QCoreApplication::quit();
        return;
    }
    if (mFatalShown.load() || mPreLoadFailed) return;
    if (mEssentialFiles.load()) {
        // Changed graphics adapters are shown before the window opens.
        if (mHardwareChanged) runHardwareCheck(false);
        if (mWindows) mWindows->openMainWindow();
        mMainWindowOpened = mWindows != nullptr;
        if (!mServerFetchRunning.load()) fetchUpdateUrls(true);
        // After the window's first events, so the pictures are loaded into the shown window.
        QStringList pending = AppCommandLine::current().files + mPendingOpen;
        mPendingOpen.clear();
        if (!pending.isEmpty()) {
            QMetaObject::invokeMethod(
                this, [this, pending] { openFromOutside(pending); }, Qt::QueuedConnection);
        }
        return;
    }
    const int answer = showMessage(QString(), tr("Some essential running files are missing."),
                                   tr("Please click the \"Download\" button to download the latest version "
                                      "and reinstall it to solve this problem."),
                                   {tr("Download")}, 0, QString::fromLatin1(kErrorIcon), nullptr, false);
    // Without a browser the address is shown before the program ends.
    if (answer == 0) KitServices::current().openLink(QUrl(QString::fromLatin1(kDownloadPage)));
    QCoreApplication::quit();
}

void CNuvrelApp::onFatalLog(const QString& text) {
    if (mFatalShown.exchange(true)) return;
    showMessage(tr("Error"), tr("The software encountered a fatal error and will close. Error information:"),
                text, {tr("Ok")}, -1, QString::fromLatin1(kErrorIcon), nullptr, true);
    QCoreApplication::exit(1);
}

void CNuvrelApp::onStartupFailed(const QString& text) {
    if (mFatalShown.exchange(true)) return;
    if (!text.isEmpty()) {
        showMessage(tr("Error"), tr("The software could not start. Error information:"), text, {tr("Close")},
                    -1, QString::fromLatin1(kErrorIcon), nullptr, true);
    }
    QCoreApplication::exit(-1);
}

void CNuvrelApp::bringToFront() {
    // Before the main window exists (splash, first-start dialogs) the visible window stands in.
    QWidget* window = mMainWindow.data();
    if (!window) window = QApplication::activeModalWidget();
    if (!window) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) {
                window = widget;
                break;
            }
        }
    }
    APP_LOG(LOGLEVEL_INFO, "A second start asked for the window: %s",
            window ? "brought to the front" : "none yet");
    if (!window) return;
    // Out of the minimized state back to the one it had: a maximized window comes back maximized.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    WindowActivation::ForceActivate(window->windowHandle());
    // A dialog the user must answer stays above the window it belongs to.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window) WindowActivation::ForceActivate(modal->windowHandle());
}
