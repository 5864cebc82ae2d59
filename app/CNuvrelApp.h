#pragma once
// The application object: the process-wide hub every window, dialog and worker reaches through
// CNuvrelApp::instance. It starts the program (one instance per data folder, the data folder,
// log, crash reports and start-up hooks), holds the shared state and mirrors of frequent
// settings, and carries the signals through which the panels talk to each other.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/AppCommandLine.h"
#include "app/AppKitServices.h"
#include "app/hardware/AdapterQueries.h"
#include "app/hardware/InferenceEnvironment.h"
#include "common/ImageAI/DeviceMemoryInfo.h"
#include "common/ImageAIEffects/VideoAIEffect.h"

class AIModelManager;
class AppModelServices;
class AppServiceSlots;
class CConfigurations;
class ModelManager;
class CWinNuvrelData;
class Cell;
class LoadProcessManager;
class LocalResourceManager;
class LocalResourceFolder;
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

class CNuvrelApp : public QApplication {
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
    static void setCommandLine(const AppCommandLine& line) { sCommandLine = line; }
    // PIXELMEND_DATA_DIR when set, else the user's XDG data folder plus "/Nuvrel/Pixelmend".
    static QString resolveDataFolder();
    // Starts program detached; up to `attempts` tries a second apart. 0 when one started, else 110.
    using ProcessStarter = std::function<bool(const QString& program)>;
    static int restartProgram(const QString& program, const ProcessStarter& starter,
                              int attempts = kRestartAttempts, int pauseMs = 1000);
    // Reads install.json (lang, series, version) into the settings, then deletes it.
    static void applyInstallFile(const QString& path);

    // Start-up hooks (the data object calls them) and the steps they run.
    bool preLoad();
    bool initEnvironment();
    void loadSamples();
    void loadTranslator();
    static bool checkModelEnvironment();
    void initUserSettings();

    // Messages to the user (modal); the index of the pressed button, -1 when closed otherwise.
    int showMessage(const QString& title, const QString& text, const QString& info,
                    const QStringList& buttons, int defaultIndex, const QString& icon = QString(),
                    QWidget* parent = nullptr, bool unregistered = false);
    int showMessageWithCheck(const QString& title, const QString& text, const QString& info, bool& checked,
                             const QStringList& buttons, int defaultIndex, const QString& icon = QString(),
                             QWidget* parent = nullptr, bool unregistered = false,
                             const QString& checkText = QString());

    // The image-open function plug-ins receive: 8-bit RGBA rows, freed with releaseImageBuffer.
    static void convertImageBuffer(const char* path, int32_t* width, int32_t* height, void** pixels);
    static void releaseImageBuffer(const void* pixels);
    const PluginHostInterface* getPluginHostInterface() const;

    // Accessors.
    QString getDataFolder() const { return mDataFolder; }
    // exec sets the data folder before start-up; tests that drive the steps set their own.
    void setDataFolder(const QString& folder) { mDataFolder = folder; }
    std::shared_ptr<CConfigurations> getConfigurations();
    std::shared_ptr<LocalResourceManager> getLocalResourceManager() const;
    std::shared_ptr<CWinNuvrelData> getDataObject() const { return mData; }
    std::string getUpdateDataDir() const;
    QString getLogPath() const { return mLogPath; }
    QString getCrashDumpPath() const { return mCrashDumpPath; }
    bool isCrashReporter() const { return mCrashReporter; }
    bool isQuietMode() const { return mQuietMode; }
    QString getDisplayName() const { return applicationDisplayName(); }
    QString getHardwareName() const;
    void setHardwareName(const QString& name);
    int getHardwareIndex() const;
    int getCurrentDeviceIndex() const { return getHardwareIndex(); }
    QStringList getDeviceNames() const;
    int getUpScale() const { return mUpScale; }
    void getCustomScale(int& width, int& height) const;
    int getFaceEnhanBlend() const { return mFaceEnhanBlend; }
    bool getFaceEnhanEnabled() const { return mFaceEnhanEnabled; }
    bool getUseTwoPass() const { return mUseTwoPass; }
    // The main style, kept in line with the super-resolution catalogue.
    QByteArray getCurrentStyle();
    bool getListExpanded() const { return mListExpanded; }
    // The main window stores the user's choice of grid (expanded) or strip list here.
    void setListExpanded(bool expanded) { mListExpanded = expanded; }

    // The image list's calls into the application (CNuvrelAppResourceList.cpp).
    // Images were added and not yet exported: the main window's close check asks about them.
    void setExportStarted(bool started) { mUnexportedImages = started; }
    // Number of top-level entries (images and folders) of the local list.
    int getLocalResources() const;
    // The list changed: tells the menus whether anything can be removed.
    void reloadLocalResources();
    // Starts loading files or folders into a folder of the list (empty: the root).
    void loadFiles(const QStringList& paths, std::shared_ptr<LocalResourceFolder> folder, bool keepSubfolders);
    // Files (or folders) of the list vanished from disk: the manager checks and removes them.
    void onLocalResourceMissing(const std::vector<std::string>& paths, bool isFolder);
    bool hasUnexportedImages() const { return mUnexportedImages; }
    bool hasEssentialFiles() const { return mEssentialFiles.load(); }
    QSize getMaxImageSize() const { return QSize(mMaxImageWidth, mMaxImageHeight); }
    void setMaxImageSize(int width, int height);
    QWidget* getMainWindow() const { return mMainWindow; }
    QString getCurrentLanguage() const { return mCurrentLanguage; }
    std::vector<std::string> getUpdateLogUrls() const;
    void setUpdateLogUrls(std::vector<std::string> urls);
    int getUpdateServerIndex() const { return mUpdateServerIndex; }
    const std::map<int, QString>& getPlatformNames() const { return mPlatformNames; }
    const std::map<QString, QString>& getRuntimeAliases() const { return mRuntimeAliases; }
    // Makes the next proxy application read all six proxy keys again.
    void resetNetworkProxy() { mProxyApplied = false; }
    // Writes the image list to localRes.json (quit, log-off and termination all come here).
    void saveLocalResources();

    // Sample pictures of a folder to load: files ending in jpg or png (any case) whose name is
    // not excluded (exact comparison), in the folder's order.
    static QStringList sampleFilesToLoad(const QString& folder, const QStringList& excluded);
    // Routes FAIL log lines to onFatalLog on the GUI thread.
    void installLogObserver();
    LoadProcessManager* getLoadProcessManager() const { return mLoadManager; }
    void setEssentialFiles(bool present) { mEssentialFiles = present; }

    // Engines and devices: the detection, the device list and the graphics memory queries.
    void detectBackendSupport();
    void listD3D12Devices();
    InferenceEnvironment& getInferenceEnvironment() { return *mEnvironment; }
    AdapterQueries& getAdapterQueries();
    bool getHardwareChanged() const { return mHardwareChanged; }
    std::vector<AdapterMemoryInfo> listDisplayAdapters();
    std::vector<AdapterMemoryInfo> queryGpuMemory() { return listDisplayAdapters(); }
    bool queryAdapterMemory(uint64_t adapterId, uint64_t* dedicatedLimit, uint64_t* sharedLimit,
                            uint64_t* dedicatedResident, uint64_t* sharedResident);
    DeviceMemoryInfo getGpuMemoryInfo();

    // Model management: the managers, engines, styles, local models and the device switch.
    void loadModelManagers();
    AppModelServices* getModelServices() const { return mModelServices; }
    AIModelManager* getAIModelManager() const;
    std::shared_ptr<ModelManager> getModelManager(const std::string& category);
    QByteArray getTwoPassStyle();
    int getStyleIndex(const QByteArray& style);
    bool checkLocalModels(QWidget* parent = nullptr);
    void updateUseLocalModelOnly();
    static QString getModelErrorText(int code, bool hint);
    static QString getModelErrorHint(int code);
    void onResourceSelected();
    void reinitImageAi();
    bool switchDevice(const QString& deviceName, bool silent);

    // Service slots of the panels (mirrors, commands, links, flags, taskbar, run button).
    AppServiceSlots* getServiceSlots() const { return mServiceSlots; }
    void setUpScale(int factor);
    void setUseTwoPass(bool on);
    void setCurrentStyle(const QByteArray& style);
    void setTwoPassStyle(const QByteArray& style);
    void setCustomScale(int width, int height);
    void setFaceEnhanEnabled(bool on);
    void setFaceEnhanBlend(int level);
    void addImages();
    void selectAllImages();
    void removeSelectedImages();
    void showMinimized();
    void openGuide();
    void openSupportMail();
    void setUnexportedImages(bool value) { mUnexportedImages = value; }
    void emitLoadResAddFinish();
    void resetLoadResAddFinish();
    void setTaskbarProgress(int value, int maximum);
    void setTaskbarState(int state);
    void updateRunEnabled();

public slots:
    void init();
    void fetchUpdateUrls(bool delay);
    void fetchUpdateUrls() { fetchUpdateUrls(true); }
    // A FAIL log line: the fatal-error message, then the program ends with 1.
    void onFatalLog(const QString& text);
    // Start-up could not finish: the message (when there is one), then the program ends with -1.
    void onStartupFailed(const QString& text);
    void startLoadModel();
    void startDownCurDeviceModel();
    void initAiModelFail();
    void showAiModeNoExitsMessage();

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
    void sendUpRandFlag();
    void sendNewVersionNum(QString versionNum);
    void sendPopWebUrls(std::vector<std::string> urls);
    void sendSetOutDpiChanged();
    void upgradeDownloadProcess(qlonglong cur, qlonglong total);
    void upgradeDownloadResult(bool success);
    void modelDownloadFinished();
    void modelDownloadSpeed(QString file, qlonglong realSpeed, qlonglong avgSpeed);
    void updateLogUrlsFetched(bool rst);

private:
    // The widget kit's view of the application, installed for the life of the application object.
    std::unique_ptr<AppKitServices> mKitServices;
    void initDataAndLogging();
    bool ensureConfigFile() const;
    void fetchServerAddresses(bool delay);
    void makeServices();

    static std::atomic<CNuvrelApp*> sInstance;
    static AppCommandLine sCommandLine;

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
    bool mListExpanded = true;
    LoadProcessManager* mLoadManager = nullptr;
    // The detected engines and devices; the device name inside is guarded for the switch worker.
    std::unique_ptr<InferenceEnvironment> mEnvironment;
    std::unique_ptr<AdapterQueries> mAdapters;
    AppModelServices* mModelServices = nullptr;
    AppServiceSlots* mServiceSlots = nullptr;
    QByteArray mCurrentStyle = "moreDetail-v3";
    QByteArray mTwoPassStyle = "moreDetail-v3";
    QString mModelConfigCategory = QStringLiteral("super_resolution_v3");
    int mUpScale = 2;
    bool mUseTwoPass = false;
    int mCustomWidth = -1;
    int mCustomHeight = -1;
    bool mFaceEnhanEnabled = false;
    int mFaceEnhanBlend = 1;
    bool mUnexportedImages = false;
    bool mHardwareChanged = false;
    std::atomic<bool> mEssentialFiles{false};
    bool mQuietMode = false;
    int mMaxImageWidth = 0;
    int mMaxImageHeight = 0;
    std::thread mServerFetchThread;
    std::atomic<bool> mServerFetchRunning{false};
    mutable std::mutex mLogUrlsMutex;
    std::vector<std::string> mUpdateLogUrls;
    int mUpdateServerIndex = 0;
    mutable std::mutex mPromotionMutex;
    std::vector<std::string> mPromotionUrls;
    bool mProxyApplied = false;
    bool mPreLoadFailed = false;
    std::atomic<bool> mFatalShown{false};
    QuitRequestServer* mQuitServer = nullptr;
    TerminationSignals* mTermination = nullptr;
};
