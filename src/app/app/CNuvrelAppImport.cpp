// Image import, the previous run's list, the language change, the network
// proxy and the small services around them.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QRandomGenerator64>
#include <QStandardPaths>

#include "src/app/app/CNuvrelApp.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/CLanguage.h"
#include "src/foundation/log/CLog.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/host/plugins/DecoderManager.h"
#include "src/host/plugins/DecoderPluginManagerInterface.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/app/loadprocess/DownloadLogWidget.h"
#include "src/app/loadprocess/LoadProcessManager.h"

namespace {
// Turns paths from dialogs, from outside the program or from the saved list into load requests for
// the shared resource manager, and keeps the language and proxy state in step with the settings. A
// load sets mResourceLoading and hands the manager a progress callback together with mLoadManager;
// the flag falls again when that manager signals loadingClosed. The resource list is looked up
// afresh for each request, and nothing is loaded while it does not exist. Paths that arrive before
// the main window has opened wait in mPendingOpen.
constexpr const char* kFixedPatterns =
    "*.jpg *.jpeg *.jp2 *.j2k *.jpf *.jpm *.jpg2 *.j2c *.jpc *.jpx *.mj2 *.png *.tif *.tiff *.webp)";

// A null object counts as lacking the method. The signature is normalised first because the
// meta-object stores it without spare spaces, and indexOfMethod answers -1 for an unknown one.
bool hasMethod(const QObject* object, const char* signature) {
    return object && object->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature)) >= 0;
}

// The process-wide data object (the application's own once start-up made it).
std::shared_ptr<CNuvrelData> dataObject() {
    return CNuvrelData::GetInstance();
}

// Null while there is no data object, so callers test the result before using it.
std::shared_ptr<LocalResourceManager> resourceList() {
    auto data = dataObject();
    return data ? data->GetLocalResourceManager() : nullptr;
}

// The file dialog offers a missing start folder's last name as the file to open (a fresh account
// has no Pictures folder; a remembered folder can be deleted): start in its nearest existing
// ancestor instead, or the home folder.
QString existingStartFolder(const QString& folder) {
    // cleanPath drops a trailing slash, so each absolutePath below climbs exactly one level. With
    // "/home/u/Pictures/" missing, the candidate goes from "/home/u/Pictures" to "/home/u", which
    // is returned if it exists.
    QString candidate = QDir::cleanPath(folder);
    // An empty or relative folder skips the loop and gives the home folder.
    while (!candidate.isEmpty() && QFileInfo(candidate).isAbsolute()) {
        const QFileInfo info(candidate);
        if (info.isDir()) return candidate;
        // A root is its own parent; without this break a missing drive would keep the loop running
        // forever.
        if (info.absolutePath() == candidate) break;
        candidate = info.absolutePath();
    }
    return QDir::homePath();
}
}  // namespace

// The window and the load manager may be set in either order: connectLoadManager passes on a
// window that was stored earlier.
void CNuvrelApp::setMainWindow(QWidget* window) {
    mMainWindow = window;
    if (mLoadManager) mLoadManager->setDialogParent(window);
}

// Takes ownership of the manager and deletes the one before it. Setting the same pointer again
// must do nothing, or the manager in use would be deleted. Null is accepted and leaves the
// application without one.
void CNuvrelApp::setLoadProcessManager(LoadProcessManager* manager) {
    if (manager == mLoadManager) return;
    delete mLoadManager;
    mLoadManager = manager;
    connectLoadManager();
}

void CNuvrelApp::connectLoadManager() {
    if (!mLoadManager) return;
    mLoadManager->setDialogParent(mMainWindow.data());
    connect(mLoadManager, &LoadProcessManager::stopLoadingRequested, this, &CNuvrelApp::stopLoading);
    // The flag falls however the load ended; the finish is announced only when something was
    // added.
    connect(mLoadManager, &LoadProcessManager::loadingClosed, this, [this](bool added) {
        mResourceLoading = false;
        if (added) emitLoadResAddFinish();
    });
}

QString CNuvrelApp::imageFileFilter() const {
    QString patterns;
    auto data = dataObject();
    DecoderPluginManagerInterface* decoders = data ? data->GetDecoderManager() : nullptr;
    if (decoders) {
        // Each extension brings its own dot, so ".jpg" and ".png" give "All Images ( *.jpg *.png
        // )".
        for (const std::string& extension : DecoderManager::StillImageExtensions(decoders->GetAllDecoders()))
            patterns += QStringLiteral("*") + QString::fromStdString(extension) + QLatin1Char(' ');
    }
    // The fixed patterns already end with the closing bracket, which is why only the other return
    // adds one.
    if (patterns.isEmpty()) return tr("All Images ( ") + QLatin1String(kFixedPatterns);
    return tr("All Images ( ") + patterns + QLatin1Char(')');
}

void CNuvrelApp::openImageFiles(std::shared_ptr<LocalResourceFolder> target) {
    const QString filter = imageFileFilter();
    mLastImportFolder = CGlobal::getInstance()->storageSettings().getLoadResPath();
    // The start folder is the remembered one, else Pictures, and in both cases is then moved up to
    // a folder that exists.
    if (mLastImportFolder.isEmpty())
        mLastImportFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    mLastImportFolder = existingStartFolder(mLastImportFolder);
    const QStringList files = QFileDialog::getOpenFileNames(
        mMainWindow.data(), tr("Select the images to process"), mLastImportFolder, filter);
    // Cancelling leaves the stored path as it was; only a real choice is written back to the
    // settings.
    if (files.isEmpty()) return;
    mLastImportFolder = QFileInfo(files.first()).absolutePath();
    CGlobal::getInstance()->storageSettings().setLoadResPath(mLastImportFolder);
    loadFiles(files, target, false);
}

void CNuvrelApp::openImageFolder(std::shared_ptr<LocalResourceFolder> target) {
    const QString folder = QFileDialog::getExistingDirectory(
        mMainWindow.data(), tr("Select the folder to process"), QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return;
    // The folder goes on as a single path; finding the pictures in it is left to the resource
    // manager.
    loadFiles({folder}, target, false);
}

void CNuvrelApp::loadFiles(const QStringList& paths, std::shared_ptr<Cell> target, bool keepSubfolders) {
    auto resources = resourceList();
    // Both tests come before the flag is raised: a request that starts no load would never get the
    // loadingClosed that lowers it.
    if (paths.isEmpty() || !resources) return;
    std::vector<std::string> files;
    files.reserve(paths.size());
    for (const QString& path : paths) files.push_back(path.toUtf8().toStdString());
    CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__, "LoadFiles --- %d files", static_cast<int>(files.size()));
    // Raised before the call, so that a load which closes while LoadFiles is still running cannot
    // have its cleared flag set again afterwards.
    mResourceLoading = true;
    resources->LoadFiles(std::move(files), mMaxImageWidth, mMaxImageHeight, std::move(target), keepSubfolders,
                         &LoadProcessManager::FileLoadingProgressCallback, mLoadManager);
}

void CNuvrelApp::openFromOutside(const QStringList& paths) {
    if (paths.isEmpty()) return;
    if (!mMainWindowOpened) {
        // Appended rather than assigned, so several requests during start-up all survive.
        mPendingOpen += paths;
        return;
    }
    CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__, "adding %d pictures or folders named from outside", static_cast<int>(paths.size()));
    // With no folder open in the window, getCurrentFolder gives null and the load gets no target
    // folder.
    loadFiles(paths, getCurrentFolder(), false);
}

// Reads the saved list directly and reports success, without the progress callback that
// loadLocalResources uses. False covers a missing manager, folder or file as well as an unreadable
// list.
bool CNuvrelApp::loadPreviousResources() {
    auto resources = resourceList();
    if (!resources) return false;
    const QString path = mDataFolder + QStringLiteral("/localRes.json");
    // The folder test matters because an empty data folder would turn the path into
    // "/localRes.json" at the root of the file system.
    if (mDataFolder.isEmpty() || !QFileInfo::exists(path)) return false;
    try {
        return resources->LoadResourceList(path.toStdString());
    } catch (const std::exception& e) {
        // A damaged list restores nothing; the next save replaces it.
        CLogLog1(LOGLEVEL_WARN, kSourceName, __LINE__, "reading localRes.json failed: %s", e.what());
        return false;
    }
}

void CNuvrelApp::loadLocalResources() {
    auto resources = resourceList();
    if (!resources) return;
    // Raised before the call for the same reason as in loadFiles, and lowered by the same
    // loadingClosed handler.
    mResourceLoading = true;
    resources->LoadLocalResMap((mDataFolder + QStringLiteral("/localRes.json")).toStdString(), mMaxImageWidth,
                               mMaxImageHeight, &LoadProcessManager::FileLoadingProgressCallback,
                               mLoadManager);
}

// The overload taking a vector of strings converts its list and ends up here. This check has its
// own progress callback and leaves mResourceLoading alone.
void CNuvrelApp::onLocalResourceMissing(const QStringList& paths, bool isFolder) {
    auto resources = resourceList();
    if (!resources) return;
    std::vector<std::string> list;
    for (const QString& path : paths) list.push_back(path.toUtf8().toStdString());
    resources->CheckMissingResources(std::move(list), isFolder,
                                     &LoadProcessManager::FileMissingProgressCallback, mLoadManager);
}

// Counts one level deep: a picture directly under the root adds 1 and a folder adds the number of
// its direct cells. Two loose pictures and a folder of five give 7. Cells of other types add
// nothing.
int CNuvrelApp::countImages() const {
    auto resources = resourceList();
    if (!resources || !resources->GetRootFolder()) return 0;
    int count = 0;
    for (const CellPtr& cell : resources->GetRootFolder()->GetCells()) {
        if (!cell) continue;
        const std::string type = cell->GetType();
        if (type == "LocalResourceFolder") {
            count += static_cast<int>(cell->GetCells().size());
        } else if (type == "LocalResource") {
            ++count;
        }
    }
    return count;
}

std::vector<CellPtr> CNuvrelApp::getProjectResources() const {
    auto resources = resourceList();
    if (!resources || !resources->GetRootFolder()) return {};
    return resources->GetRootFolder()->GetCells();
}

std::shared_ptr<LocalResourceFolder> CNuvrelApp::getCurrentFolder() const {
    // The window is reached by method name, so this code needs no knowledge of its class. Testing
    // first also covers a null window and avoids the warning Qt logs when an invoked method does
    // not exist.
    if (!hasMethod(mMainWindow.data(), "getCurrentCell()")) return {};
    CellPtr cell;
    // Only a direct call can fill the return value at once; a queued one could not. It therefore
    // runs on the caller's thread, which should be the window's own.
    if (!QMetaObject::invokeMethod(mMainWindow.data(), "getCurrentCell", Qt::DirectConnection,
                                   Q_RETURN_ARG(CellPtr, cell)))
        return {};
    // A selected cell that is not a folder gives null.
    return std::dynamic_pointer_cast<LocalResourceFolder>(cell);
}

void CNuvrelApp::changeLanguage(const QString& name, QWidget* parent) {
    CLanguage* language = CLanguage::getInstance();
    language->setLanguage(name);
    const QString code = language->nameToCode(name);
    // Codes are compared, not names, so choosing the active language again stores the setting but
    // asks for no restart.
    if (code == mCurrentLanguage) return;
    mCurrentLanguage = code;
    const QStringList buttons{tr("Restart Later"), tr("Restart Now")};
    const int answer =
        showMessage(QString(), tr("Language changed"),
                    tr("The display language has been successfully changed. Please restart the "
                       "software for the changes to take effect."),
                    buttons, 1, QString(), parent ? parent : mMainWindow.data());
    // The answer is an index into buttons: 0 is Restart Later and 1 is Restart Now. Any other
    // result also keeps the program running.
    if (answer != 1) return;
    // Deletion is deferred because a dialog belonging to this window may still be on the call
    // stack.
    if (mMainWindow) mMainWindow->deleteLater();
    QCoreApplication::exit(kRestartCode);
}

void CNuvrelApp::applyNetworkProxy() {
    // The fetch and download threads call this too: the mirror and the flag change under one lock.
    std::lock_guard lock(mProxyMutex);
    NetworkSettings& network = CGlobal::getInstance()->networkSettings();
    mProxy.use = network.getUserProxy();
    mProxy.type = network.getProxyType();
    mProxy.address = network.getProxyAddress();
    mProxy.port = network.getProxyPort();
    mProxy.user = network.getProxyUsername();
    mProxy.password = network.getProxyPassword();
    // The mirror above is refreshed on each call, while Qt's process-wide proxy is left alone once
    // mProxyApplied is set.
    if (mProxyApplied) return;
    if (!mProxy.use) {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    } else if (mProxy.type == 0) {
        // In Qt the later of these two calls wins: setting an application proxy discards the
        // system factory, so the system configuration has to come second here and first in the
        // other branches.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    } else {
        // 1 SOCKS 5; n above 1 is Qt's type n + 1 (HTTP, HTTP caching).
        const auto type = mProxy.type == 1 ? QNetworkProxy::Socks5Proxy
                                           : static_cast<QNetworkProxy::ProxyType>(mProxy.type + 1);
        // Qt's value 2 means no proxy, hence the shift by one for stored types above 1: a stored 2
        // becomes 3, HTTP, and a stored 3 becomes 4, HTTP caching.
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(
            type, mProxy.address, static_cast<quint16>(mProxy.port), mProxy.user, mProxy.password));
    }
    mProxyApplied = true;
}

// True in about percent out of 100 calls; zero or less is false without drawing a number.
bool CNuvrelApp::rollPercent(int percent) {
    if (percent <= 0) return false;
    const quint32 sample = static_cast<quint32>(QRandomGenerator64::global()->generate());
    // Scales a 32-bit sample to 0 to 99 without a division. The product needs 64 bits: a sample of
    // 2147483648 gives 50, which passes for 51 but not for 50. The largest sample gives 99, so 100
    // always passes.
    const quint64 draw = (static_cast<quint64>(sample) * 100u) >> 32;
    return static_cast<int>(draw) < percent;
}

void CNuvrelApp::stopLoading() {
    // This only asks the manager to stop; mResourceLoading stays set until loadingClosed arrives.
    if (auto resources = resourceList()) resources->StopLoading();
}

void CNuvrelApp::onModelDownloadLog(int level, QString log) {
    if (!commandLine().releaseTest && !commandLine().diagnostic) return;
    // Made on the first message and without a parent, so it is a window of its own.
    if (!mDownloadLog) mDownloadLog = new DownloadLogWidget(nullptr);
    mDownloadLog->onDownloadLog(level, log);
    // A log window that was closed comes back with the next message.
    if (mDownloadLog->isHidden()) mDownloadLog->show();
}
