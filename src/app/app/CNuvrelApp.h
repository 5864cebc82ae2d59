#pragma once
// The application object. The windows get its services as interfaces (src/app/services/AppServices.h),
// never the object itself; the application's own code and its tests reach it through
// CNuvrelApp::instance. It starts the program (one instance per data folder, the data folder,
// log, crash reports and start-up hooks), holds the shared state and mirrors of frequent
// settings, and carries the signals through which the panels talk to each other. The update, the
// window state with the dialog registry, and the export are concern objects it owns and hands out
// (updates(), windowState(), exports()).

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QColor>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "src/app/context/AppCommandLine.h"
#include "src/app/app/AppKitServices.h"
#include "src/app/app/AppSettingsServices.h"
#include "src/app/context/IAppContext.h"
#include "src/app/hardware/AdapterQueries.h"
#include "src/app/hardware/InferenceEnvironment.h"
#include "src/app/services/AppServices.h"
#include "src/inference/imageai/DeviceMemoryInfo.h"
#include "src/ai/effects/VideoAIEffect.h"

class AIModelManager;
class IPreviewPlayer;
class AppModelServices;
class AppServiceSlots;
class AppExport;
class AppUpdates;
class AppWindowState;
class CConfigurations;
class ModelManager;
class CWinNuvrelData;
class Cell;
class LoadProcessManager;
class IAppWindows;
class DownloadLogWidget;
class LocalResourceFolder;
class LocalResourceManager;
class QLockFile;
class QTranslator;
class QuitRequestServer;
class Resource;
class TerminationSignals;
struct PluginHostInterface;

using ResourcePtr = std::shared_ptr<Resource>;
using CellPtr = std::shared_ptr<Cell>;
class BlockAttribute;
using BlockPtr = std::shared_ptr<BlockAttribute>;

// Besides the settings objects' context it implements the services the windows receive that its
// concern objects do not (one interface per concern, see src/app/services/AppServices.h); the windows
// no longer reach it.
class CNuvrelApp : public QApplication,
                   public IAppContext,
                   public IAppModels,
                   public IAppChoices,
                   public IAppDevices,
                   public IAppImages,
                   public IAppDialogs,
                   public IAppPlayer {
    Q_OBJECT
public:
    static constexpr int kRestartCode = 110;
    static constexpr int kSecondExecCode = -19090;
    static constexpr int kRestartAttempts = 3;
    static constexpr const char* kSourceName = "cnuvrelapp";

    CNuvrelApp(int& argc, char** argv);
    ~CNuvrelApp() override;

    // The whole life of the program; the process exit code.
    static int exec(int argc, char** argv);
    static CNuvrelApp* instance();
    static const AppCommandLine& commandLine();
    // What exec parsed; tests set it to stand for a command line.
    static void setCommandLine(const AppCommandLine& line) { AppCommandLine::setCurrent(line); }
    // PIXELMEND_DATA_DIR when set, else the user's XDG data folder plus "/Nuvrel/Pixelmend".
    static QString resolveDataFolder();
    // Starts program detached; up to `attempts` tries a second apart. 0 when one started, else 110.
    using ProcessStarter = std::function<bool(const QString& program)>;
    static int restartProgram(const QString& program, const ProcessStarter& starter,
                              int attempts = kRestartAttempts, int pauseMs = 1000);
    // Reads install.json (lang, series, version) into the settings, then deletes it.
    static void applyInstallFile(const QString& path);

    // Start-up hooks (the data object calls them) and the steps they run. preLoad shows the splash
    // before the loading thread starts; prepareGraphics, on the GUI thread while the loading thread
    // runs (nothing that thread does needs GL), has the GL set-up made on a thread of its own and
    // meanwhile builds the main window if the loading thread's model check passes before that ends.
    bool preLoad();
    bool prepareGraphics();
    bool initEnvironment();
    void loadSamples();
    void loadTranslator();
    static bool checkModelEnvironment();
    void initUserSettings();

    // Messages to the user (modal); the index of the pressed button, -1 when closed otherwise.
    int showMessage(const QString& title, const QString& text, const QString& info,
                    const QStringList& buttons, int defaultIndex, const QString& icon = QString(),
                    QWidget* parent = nullptr, bool unregistered = false) override;
    int showMessageWithCheck(const QString& title, const QString& text, const QString& info, bool& checked,
                             const QStringList& buttons, int defaultIndex, const QString& icon = QString(),
                             QWidget* parent = nullptr, bool unregistered = false,
                             const QString& checkText = QString()) override;
    // The colour dialog over the main window (or `owner`): flat, or gradient (mode 3; mode 2 when
    // `flag` is 1). The chosen stops when accepted (and `accepted`/`angleOut` set), else an empty map.
    std::map<float, QColor> showColorDialog(const std::map<float, QColor>& stops, bool gradient, int angle,
                                            bool* accepted, int* angleOut, QWidget* owner = nullptr,
                                            int flag = 0) override;
    // Runs the about dialog over the main window.
    void showAboutDialog() override;
    // Text blocks of the current image (CNuvrelAppTextBlocks.cpp). refreshPlayer adds a new block
    // made by the player and makes it current; refreshPlayerTextBlocks removes a block, the first
    // remaining one becomes current. Both announce the current block with sendproCreateRefrush and
    // refresh the preview; without a player panel (or a player, to add) they do nothing.
    void refreshPlayer() override;
    void refreshPlayerTextBlocks(BlockPtr block) override;
    // The settings window and the proxy dialog over the main window (CNuvrelAppSettings.cpp).
    void showSettings() override;
    void showProxySettings() override;
    // The preview player the settings page and the prompt dialog reach; its owner clears it
    // before the player goes.
    void setPreviewPlayer(IPreviewPlayer* player) override { mPreviewPlayer = player; }
    IPreviewPlayer* getPreviewPlayer() const override { return mPreviewPlayer; }
    // The update service's root address the proxy test asks: PIXELMEND_UPDATE_ROOT_URL when set,
    // else the product's update address.
    static QString updateServerRoot();

    // The image-open function plug-ins receive: 8-bit RGBA rows, freed with releaseImageBuffer.
    static void convertImageBuffer(const char* path, int32_t* width, int32_t* height, void** pixels);
    static void releaseImageBuffer(const void* pixels);
    const PluginHostInterface* getPluginHostInterface() const;

    // Accessors.
    QString getDataFolder() const { return mDataFolder; }
    // exec sets the data folder before start-up; tests that drive the steps set their own.
    void setDataFolder(const QString& folder) { mDataFolder = folder; }
    std::shared_ptr<CConfigurations> getConfigurations();
    std::shared_ptr<LocalResourceManager> getLocalResourceManager() const override;
    std::shared_ptr<CWinNuvrelData> getDataObject() const { return mData; }
    std::string getUpdateDataDir() const;
    QString getLogPath() const { return mLogPath; }
    QString getCrashDumpPath() const { return mCrashDumpPath; }
    bool isCrashReporter() const { return mCrashReporter; }
    bool isQuietMode() const { return mQuietMode; }
    QString getDisplayName() const override { return applicationDisplayName(); }
    QString getHardwareName() const override;
    void setHardwareName(const QString& name);
    int getHardwareIndex() const override;
    int getCurrentDeviceIndex() const { return getHardwareIndex(); }
    QStringList getDeviceNames() const override;
    // What a device is called on screen (the panel, the export dialog): its description, the
    // processor's name for "CPU" as the hardware dialog shows it; the name itself when unknown.
    QString getDeviceDisplayName(const QString& name) const override;
    // The user's scale, two-pass and face choices, read from the settings store (their one home)
    // through the service slots.
    int getUpScale() const override;
    void getCustomScale(int& width, int& height) const override;
    int getFaceEnhanBlend() const override;
    bool getFaceEnhanEnabled() const override;
    bool getUseTwoPass() const override;
    // The main style, kept in line with the super-resolution catalogue.
    QByteArray getCurrentStyle() override;

    // The image list's calls into the application (CNuvrelAppResourceList.cpp).
    // Number of top-level entries (images and folders) of the local list.
    int getLocalResources() const override;
    // The list changed: tells the menus whether anything can be removed.
    void reloadLocalResources();
    // Files (or folders) of the list vanished from disk: checked and removed with the loading
    // dialog's report, like the import's check.
    void onLocalResourceMissing(const std::vector<std::string>& paths, bool isFolder) override;
    bool hasEssentialFiles() const { return mEssentialFiles.load(); }
    QSize getMaxImageSize() const { return QSize(mMaxImageWidth, mMaxImageHeight); }
    void setMaxImageSize(int width, int height);
    QWidget* getMainWindow() const override { return mMainWindow; }
    QString getCurrentLanguage() const { return mCurrentLanguage; }
    const std::map<int, QString>& getPlatformNames() const { return mPlatformNames; }
    const std::map<QString, QString>& getRuntimeAliases() const { return mRuntimeAliases; }
    // Makes the next proxy application read all six proxy keys again.
    void resetNetworkProxy() override {
        std::lock_guard lock(mProxyMutex);
        mProxyApplied = false;
    }
    // Writes the image list to localRes.json (quit, log-off and termination all come here).
    void saveLocalResources() override;

    // Sample pictures of a folder to load: files ending in jpg or png (any case) whose name is
    // not excluded (exact comparison), in the folder's order.
    static QStringList sampleFilesToLoad(const QString& folder, const QStringList& excluded);
    // Routes FAIL log lines to onFatalLog on the GUI thread.
    void installLogObserver();
    // After a fatal message the program ends and init does nothing; a process that goes on (the
    // start-up tests, one application object for all) clears that state here.
    void clearFatalEnd() { mFatalShown = false; }
    LoadProcessManager* getLoadProcessManager() const { return mLoadManager; }
    void setEssentialFiles(bool present) { mEssentialFiles = present; }
    // Start-up makes the manager; tests and benchmarks that skip start-up give their own (owned).
    void setLoadProcessManager(LoadProcessManager* manager);
    // The window dialogs follow and the loading dialog sits on (exec sets it; tests set their own).
    void setMainWindow(QWidget* window);

    // Image import. The filter lists every image extension of the registered decoders once.
    QString imageFileFilter() const;
    void openImageFiles(std::shared_ptr<LocalResourceFolder> target = {}) override;
    void openImageFolder(std::shared_ptr<LocalResourceFolder> target = {}) override;
    void loadFiles(const QStringList& paths, std::shared_ptr<Cell> target, bool keepSubfolders) override;
    bool loadPreviousResources() override;
    void loadLocalResources() override;
    void onLocalResourceMissing(const QStringList& paths, bool isFolder);
    int countImages() const override;
    std::vector<CellPtr> getProjectResources() const override;
    std::shared_ptr<LocalResourceFolder> getCurrentFolder() const override;
    QString getLastImportFolder() const { return mLastImportFolder; }
    bool isResourceLoading() const override { return mResourceLoading; }
    void setResourceLoading(bool loading) { mResourceLoading = loading; }

    // What the main window keeps here (the list's choice, its panels) and the registry of the open
    // frameless dialogs that follow it.
    AppWindowState& windowState() { return *mWindowState; }
    // Saves the language; offers a restart when it differs from the one shown.
    void changeLanguage(const QString& name, QWidget* parent = nullptr) override;
    // Applies the proxy settings as the application-wide proxy, once until resetNetworkProxy.
    // Safe from any thread.
    void applyNetworkProxy();
    // True for a uniform draw in 0..99 below percent.
    static bool rollPercent(int percent);
    void stopLoading();
    DownloadLogWidget* getDownloadLogWidget() const { return mDownloadLog; }

    // Server fetches.
    std::vector<std::string> getPromotionUrls() const;
    bool isServerFetchRunning() const { return mServerFetchRunning.load(); }
    // Waits for the server-address fetch thread to end (tests and shutdown).
    void joinServerFetch();
    void joinModelConfigFetch();
    // The TensorRT devices (name, platform key) that pick the device's model folder, kept in the
    // inference environment with the rest of the detection.
    void setTensorRtDevices(bool supported, std::vector<std::pair<QString, QString>> devices);
    // "default", or the first TensorRT platform key for an NVIDIA device name.
    QString modelDeviceKey(const QString& deviceName) const;
    // A server-chosen model sub-folder is one plain name: [A-Za-z0-9._-]+, not "." or "..".
    static bool isSafeModelFolder(const QString& folder);
    void fetchModelConfig(const QString& deviceName, bool isSwitching);

    // The program's update: the update check, the servers, the newest version and the updater.
    AppUpdates& updates() { return *mUpdates; }
    using LinkOpener = std::function<void(const QString& tag, const QString& url, const QString& extra,
                                          const QString& event)>;
    // Where links go (the tracking link opened by the kit's openLink; tests record them).
    void setLinkOpener(LinkOpener opener) { mLinkOpener = std::move(opener); }
    // Opens a tracked page through the link opener, else its tracking link through the kit's
    // openLink, which tells the user with the address when nothing could open it; empty opens
    // nothing.
    void openLink(const QString& tag, const QString& url, const QString& extra,
                  const QString& event) override;

    // Engines and devices: the detection, the device list and the graphics memory queries.
    void detectBackendSupport();
    void listD3D12Devices();
    InferenceEnvironment& getInferenceEnvironment() { return *mEnvironment; }
    AdapterQueries& getAdapterQueries();
    // The adapter lists come from `queries` from now on (tests give their own source); null: the
    // process's source again, made at the next question.
    void setAdapterQueries(std::unique_ptr<AdapterQueries> queries);
    // Starts listing the graphics adapters (a Vulkan instance: the slowest device check) on a thread
    // of its own, so the loading thread's device list finds them listed.
    void listAdaptersAhead();
    // The loading thread's engine libraries wait for the GUI thread's GL driver: preLoad holds them
    // back, prepareGraphics lets them go once the driver is loaded (or failed to load), and the model
    // loading waits for that before it loads them.
    void holdRuntimeLibraries();
    void releaseRuntimeLibraries();
    void waitForGraphicsDriver();
    // What the main window's construction reads of the loading thread's work (theme, panels,
    // settings, engines and adapters, the model check) is there once the model loading reaches the
    // engine libraries: the loading thread says so (never after a failed check).
    void reportWindowPrerequisites();
    // The GL set-up's thread says it has ended, whichever way.
    void reportGraphicsSetUpEnded();
    // Waits until the window's prerequisites are there or the GL set-up has ended, whichever comes
    // first; whether the window may be built now. No longer than the GL set-up, which the GUI thread
    // waits for anyway: a loading thread that never reports holds nothing.
    bool waitForWindowPrerequisites();
    // Builds the main window ahead (hidden) once, unless start-up is not going to open it.
    void buildMainWindowAhead();
    // The process's adapter queries, keeping the Vulkan device list in `dataFolder` (empty: none).
    static std::unique_ptr<AdapterQueries> makeAdapterQueries(const QString& dataFolder);
    // The settings objects' view of the application (IAppContext), installed for its life.
    QString dataFolder() const override { return mDataFolder; }
    std::shared_ptr<CConfigurations> configurations() override { return getConfigurations(); }
    AdapterQueries& adapterQueries() override { return getAdapterQueries(); }
    bool getHardwareChanged() const { return mHardwareChanged; }
    std::vector<AdapterMemoryInfo> listDisplayAdapters();
    std::vector<AdapterMemoryInfo> queryGpuMemory() { return listDisplayAdapters(); }
    bool queryAdapterMemory(uint64_t adapterId, uint64_t* dedicatedLimit, uint64_t* sharedLimit,
                            uint64_t* dedicatedResident, uint64_t* sharedResident);
    DeviceMemoryInfo getGpuMemoryInfo() override;

    // Model management: the managers, engines, styles, local models and the device switch.
    void loadModelManagers();
    AppModelServices* getModelServices() const { return mModelServices; }
    AIModelManager* getAIModelManager() const override;
    std::shared_ptr<ModelManager> getModelManager(const std::string& category) override;
    QByteArray getTwoPassStyle() override;
    int getStyleIndex(const QByteArray& style) override;
    bool checkLocalModels(QWidget* parent = nullptr) override;
    void updateUseLocalModelOnly() override;
    static QString getModelErrorText(int code, bool hint);
    static QString getModelErrorHint(int code);
    void onResourceSelected() override;
    void reinitImageAi() override;
    bool switchDevice(const QString& deviceName, bool silent) override;

    // The services the windows and panels receive at construction (this object and its events).
    AppServices services();
    // Service slots of the panels (mirrors, commands, links, flags, taskbar, run button).
    AppServiceSlots* getServiceSlots() const { return mServiceSlots; }
    void setUpScale(int factor) override;
    void setUseTwoPass(bool on) override;
    void setCurrentStyle(const QByteArray& style) override;
    void setTwoPassStyle(const QByteArray& style) override;
    void setCustomScale(int width, int height) override;
    void setFaceEnhanEnabled(bool on) override;
    void setFaceEnhanBlend(int level) override;
    void addImages() override;
    void selectAllImages() override;
    void removeSelectedImages() override;
    void openGuide() override;
    void openSupportMail();
    void emitLoadResAddFinish();
    void resetLoadResAddFinish();
    void updateRunEnabled();

    // The preview player panel of the main window (null until the window makes it); the window
    // library reads it as its player panel (NuvrelPlayerWidget::ofApplication).
    QWidget* getPlayerWidget() const override { return mPlayerWidget.data(); }
    void setPlayerWidget(QWidget* widget) override { mPlayerWidget = widget; }

    // What makes the application's windows (IAppWindows) for an application object: installed once
    // by the program's wiring (WireProgram) before the object is made, used by its constructor.
    using WindowFactory = std::function<std::unique_ptr<IAppWindows>(CNuvrelApp&)>;
    static void setWindowFactory(WindowFactory factory);
    // The export: its start, its road, the unexported-images flag and the taskbar progress.
    AppExport& exports() { return *mExport; }

public slots:
    // Called by the start-up manager when start-up ended well, while the splash still shows: builds
    // the main window (hidden) when init() will open it straight away and prepareGraphics has not
    // built it beside the GL set-up already. Not when the hardware dialog comes first or the files
    // are missing.
    void prepareInit();
    void init();
    // A second start on the same data folder: the main window (or what stands for it yet) comes to
    // the front, shown again when minimised, and takes the input focus.
    void bringToFront();
    // Pictures and folders from outside (the command line, a second start): added to the current
    // folder once the main window is open, kept until then.
    void openFromOutside(const QStringList& paths);
    // The hardware information dialog after the collection thread (over the main window when asked).
    void runHardwareCheck(bool withParent) override;
    // The download-all-models dialog; a finished download switches to the current device again.
    void showModelDownloadAll() override;
    void fetchUpdateUrls(bool delay);
    void fetchUpdateUrls() { fetchUpdateUrls(true); }
    // A FAIL log line: the fatal-error message, then the program ends with 1.
    void onFatalLog(const QString& text);
    // Start-up could not finish: the message (when there is one), then the program ends with -1.
    void onStartupFailed(const QString& text);
    void startLoadModel() override;
    void startDownCurDeviceModel() override;
    void initAiModelFail();
    void showAiModeNoExitsMessage();
    void onModelDownloadLog(int level, QString log);
    void updateCurAIConfig(QString deviceName, bool isSwitching);

signals:
    void loadResAddFinish(bool initPlayer);
    void sendPlayerRefrushFinish(ResourcePtr res);
    void sendplayerViewRefrush();
    void sendPlayerSelectResChanged(CellPtr cell);
    void sendPlayerResolutionChanged(QSize size);
    void sendproCreateRefrush(BlockPtr textBlock);
    void sendProNeedRefrush();
    void sendResViewSelect(CellPtr cell);
    void sendPlayerResSelect(CellPtr cell);
    void sendResPopMenuSelect(CellPtr cell);
    void sendResPopMenuUnExpand();
    void sendPlayerUpScale();
    void sendExpOutPathChanged();
    void sendProSuperLoad(std::vector<VideoAIEffect::Operation> models);
    void sendDelResEnabeld(bool enabled);
    void sendRunEnabled(bool enabled);
    void sendPlayerTipShow(bool show);
    void sendAiModelChanged(bool useLocal);
    void sendAiModelProChagned();
    void sendUpScalingPipeline();
    void sendUpImageAiInit();
    // The models of the effect a preview refresh ran with; nothing in the program sends it yet.
    void sendPlayerRefreshInfo(VideoAIEffect::ModelsInfo info);
    void sendUpRandFlag();
    void sendPopWebUrls(std::vector<std::string> urls);
    void sendSetOutDpiChanged();
    void modelDownloadFinished();
    void modelDownloadSpeed(QString file, qlonglong realSpeed, qlonglong avgSpeed);

private:
    // The widget kit's view of the application, installed for the life of the application object.
    std::unique_ptr<AppKitServices> mKitServices;
    // The settings window's view of the application, installed likewise.
    std::unique_ptr<AppSettingsServices> mSettingsServices;
    // The panels' signals as the windows connect to them; a child of this object.
    AppEvents* mEvents = nullptr;
    std::unique_ptr<AppUpdates> mUpdates;
    std::unique_ptr<AppWindowState> mWindowState;
    std::unique_ptr<AppExport> mExport;
    // The windows of the libraries above (null without an installed factory).
    std::unique_ptr<IAppWindows> mWindows;
    void makeWindows();
    IPreviewPlayer* mPreviewPlayer = nullptr;
    void initDataAndLogging();
    void installSettingsServices();
    void uninstallSettingsServices();
    bool ensureConfigFile() const;
    void fetchServerAddresses(bool delay);
    void stopServerFetches();
    void makeServices();
    // The loading dialog's stop and close reach the resource list and the image list.
    void connectLoadManager();

    static std::atomic<CNuvrelApp*> sInstance;

    std::map<int, QString> mPlatformNames;
    std::map<QString, QString> mRuntimeAliases;
    std::weak_ptr<CConfigurations> mConfigurations;
    QString mDataFolder;
    std::shared_ptr<CWinNuvrelData> mData;
    QString mCrashDumpPath;
    QString mLogPath;
    QPointer<QWidget> mMainWindow;
    bool mCrashReporter = false;
    QTranslator* mTranslator = nullptr;
    QString mCurrentLanguage;
    LoadProcessManager* mLoadManager = nullptr;
    // The detected engines and devices; the device name inside is guarded for the switch worker.
    std::unique_ptr<InferenceEnvironment> mEnvironment;
    std::unique_ptr<AdapterQueries> mAdapters;
    // The adapter listing started at start-up on a thread of its own; taken by the first query.
    std::future<std::unique_ptr<AdapterQueries>> mAdaptersAhead;
    std::mutex mAdaptersMutex;
    std::mutex mDriverMutex;
    std::condition_variable mDriverLoaded;
    bool mDriverPending = false;
    // What prepareGraphics waits for before the window's build (under mDriverMutex).
    std::condition_variable mWindowStep;
    bool mWindowPrerequisites = false;
    bool mGraphicsSetUpEnded = false;
    bool mWindowBuiltAhead = false;
    AppModelServices* mModelServices = nullptr;
    AppServiceSlots* mServiceSlots = nullptr;
    QString mModelConfigCategory = QStringLiteral("super_resolution_v3");
    bool mHardwareChanged = false;
    std::atomic<bool> mEssentialFiles{false};
    bool mQuietMode = false;
    int mMaxImageWidth = 0;
    int mMaxImageHeight = 0;
    std::thread mServerFetchThread;
    std::atomic<bool> mServerFetchRunning{false};
    mutable std::mutex mPromotionMutex;
    std::vector<std::string> mPromotionUrls;
    std::thread mModelConfigThread;
    // Raised when the application ends: the fetch threads leave their start delay and abandon
    // their requests, so quitting never waits for a slow or silent server.
    std::atomic<bool> mFetchStop{false};
    std::mutex mFetchStopMutex;
    std::condition_variable mFetchStopWake;
    bool mProxyApplied = false;
    std::mutex mProxyMutex;
    struct ProxyMirror {
        bool use = false;
        int type = 0;
        QString address;
        int port = 0;
        QString user;
        QString password;
    } mProxy;
    QString mLastImportFolder;
    QStringList mPendingOpen;
    bool mMainWindowOpened = false;
    bool mResourceLoading = false;
    DownloadLogWidget* mDownloadLog = nullptr;
    LinkOpener mLinkOpener;
    QPointer<QWidget> mPlayerWidget;
    bool mPreLoadFailed = false;
    std::atomic<bool> mFatalShown{false};
    QuitRequestServer* mQuitServer = nullptr;
    TerminationSignals* mTermination = nullptr;
};
