// The application's side of the updater: the update check, the refresh of the updater program
// through the update engine, its launch arguments and the end of a running updater. No updater
// program exists on this platform and nothing downloaded is ever executed here.
#include "src/app/app/AppUpdates.h"

#include <signal.h>
#include <sys/types.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include "src/app/app/UpdateWidget.h"
#include "src/app/context/AppCommandLine.h"
#include "src/app/context/IAppContext.h"
#include "src/app/services/AppEvents.h"
#include "src/app/services/IAppDialogs.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/CLanguage.h"
#include "src/foundation/log/CLog.h"
#include "src/platform/process/QuitRequestServer.h"
#include "src/base/update/CUpdateMgr.h"
#include "src/base/update/UpdateClientFunctions.h"
#include "src/base/update/UpdateTaskManager.h"

namespace {
// The application's log source: the update lines keep the name they always had.
constexpr const char* kSourceName = "cnuvrelapp";
constexpr const char* kUpdaterName = "UpgradePixelmend.exe";
constexpr const char* kUpdaterVersionFile = "upgrade_exe.json";
// Opened by startUpdate when no link for the new version is known.
constexpr const char* kProductPage = "https://www.nuvrel.com/pixelmend/";

// A process that has ended but is not yet reaped counts as ended.
bool processRuns(qint64 pid) {
    // The pid test must come first, because kill takes 0 and negative numbers as process groups.
    // Signal 0 delivers nothing and just tells whether the process can be signalled.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // kill has just found the process, so an unreadable stat file counts as running.
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    // The state letter follows the program name in brackets, and the name may contain brackets
    // itself, hence the last one. In "42 (a) b) Z 1" the last bracket is at index 8, so index 10
    // gives Z, an ended process not yet reaped.
    const int close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

QString downloadFolder() {
    QDir appData(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // cdUp moves to the parent only if that folder exists; otherwise the path stays and the fixed
    // part is appended to it as it is.
    appData.cdUp();
    return appData.absolutePath() + QStringLiteral("/Nuvrel/Pixelmend/upgradedownload");
}
}  // namespace

AppUpdates::AppUpdates(IAppContext& context, IAppDialogs& dialogs, AppEvents& events, Hooks hooks,
                       QObject* parent)
    : QObject(parent), mContext(context), mDialogs(dialogs), mEvents(events), mHooks(std::move(hooks)) {
    // Direct: re-emitted in the emitting thread, so each listener's own connection decides.
    connect(this, &AppUpdates::sendNewVersionNum, &events, &AppEvents::sendNewVersionNum,
            Qt::DirectConnection);
    connect(this, &AppUpdates::upgradeDownloadProcess, &events, &AppEvents::upgradeDownloadProcess,
            Qt::DirectConnection);
    connect(this, &AppUpdates::upgradeDownloadResult, &events, &AppEvents::upgradeDownloadResult,
            Qt::DirectConnection);
    connect(this, &AppUpdates::updateLogUrlsFetched, &events, &AppEvents::updateLogUrlsFetched,
            Qt::DirectConnection);
}

// A download still running at the end is left as the application always left it: its manager's
// threads would be stopped after the application object is gone.
AppUpdates::~AppUpdates() = default;

// The environment variable wins over the command line; a variable that is set but empty counts as
// unset.
QString AppUpdates::upgradeInfoUrl() {
    const QByteArray fromEnv = qgetenv("PIXELMEND_UPGRADE_INFO_URL");
    if (!fromEnv.isEmpty()) return QString::fromUtf8(fromEnv);
    return AppCommandLine::current().upgradeInfoUrl;
}

// Returns a copy, so the caller holds nothing that a later setNewestVersion in another thread
// could change.
QString AppUpdates::getNewestVersion() const {
    std::lock_guard lock(mVersionMutex);
    return mNewestVersion;
}

void AppUpdates::setNewestVersion(const QString& version) {
    std::lock_guard lock(mVersionMutex);
    mNewestVersion = version;
}

std::vector<std::string> AppUpdates::getUpdateLogUrls() const {
    std::lock_guard lock(mLogUrlsMutex);
    return mUpdateLogUrls;
}

void AppUpdates::setUpdateLogUrls(std::vector<std::string> urls) {
    std::lock_guard lock(mLogUrlsMutex);
    mUpdateLogUrls = std::move(urls);
    // The index is a position in the list just replaced, so it starts again at the first server.
    mUpdateServerIndex = 0;
}

// The list and the version are stored, and the list's lock is released, before the signals go out.
// The connections to AppEvents are direct, so a listener may run inside the emit and call the
// getters, which take the same locks.
void AppUpdates::serversFetched(const std::vector<std::string>& logUrls, const QString& version,
                                bool append) {
    {
        std::lock_guard lock(mLogUrlsMutex);
        if (append)
            mUpdateLogUrls.insert(mUpdateLogUrls.end(), logUrls.begin(), logUrls.end());
        else
            mUpdateLogUrls = logUrls;
    }
    setNewestVersion(version);
    // Tells whether this fetch brought servers, not whether any are known: an append with an empty
    // list emits false even if earlier servers remain.
    emit updateLogUrlsFetched(!logUrls.empty());
    if (!version.isEmpty()) emit sendNewVersionNum(version);
}

// checkUpdate and killUpdater both find the updater through this file, so they must agree on its
// path.
QString AppUpdates::updaterLockPath() const {
    return mContext.dataFolder() + QStringLiteral("/Pixelmend Upgrade.lock");
}

// The suffix keeps the updater's socket apart from the one named by QuitRequestServer for the same
// data folder.
QString AppUpdates::updaterSocketName() const {
    return QuitRequestServer::serverName(mContext.dataFolder()) + QStringLiteral("-upgrade");
}

// Builds "name:value" strings: five general ones, then "proxy:false" for six in all, or
// "proxy:true" with four proxy details for ten.
QStringList AppUpdates::updaterArguments() const {
    NetworkSettings& network = CGlobal::getInstance()->networkSettings();
    QStringList args;
    args << QStringLiteral("lang:") + CLanguage::getInstance()->getSavedLanguage()
         << QStringLiteral("path:") + QCoreApplication::applicationDirPath()
         << QStringLiteral("url:") + upgradeInfoUrl()
         << QStringLiteral("waitprocess:") + QString::number(QCoreApplication::applicationPid())
         << QStringLiteral("traceurl:") +
                QCoreApplication::translate("CNuvrelApp", "https://www.nuvrel.com/pixelmend/");
    if (!network.getUserProxy()) {
        args << QStringLiteral("proxy:false");
        return args;
    }
    // The password would be readable by every user through the process list: never an argument.
    args << QStringLiteral("proxy:true")
         << QStringLiteral("proxyType:") + QString::number(network.getProxyType())
         << QStringLiteral("proxyaddress:") + network.getProxyAddress()
         << QStringLiteral("proxyport:") + QString::number(network.getProxyPort())
         << QStringLiteral("proxyusername:") + network.getProxyUsername();
    return args;
}

// Taking the updater's lock without waiting is the test for a running updater. If the lock cannot
// be taken, the updater is asked to come forward and no dialog opens, even when its socket does
// not answer. The two waits can block the caller for about a second each.
void AppUpdates::checkUpdate() {
    QLockFile lock(updaterLockPath());
    if (!lock.tryLock(0)) {
        // The updater runs: it is brought forward through its socket instead of a second dialog.
        QLocalSocket socket;
        socket.connectToServer(updaterSocketName());
        if (socket.waitForConnected(1000)) {
            socket.write(QuitRequestServer::kQuitMessage);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
        }
        return;
    }
    // The lock was needed for the test alone. If it were held while the dialog runs, killUpdater
    // would find this process's own id in the file and send the signal to the application itself.
    lock.unlock();
    emit updateDialogRequested();
    auto* dialog = new UpdateWidget(*this, mEvents, mDialogs.getMainWindow());
    dialog->exec();
    // exec has returned by now, but the dialog is destroyed later from the event loop, after
    // events still under way for it.
    dialog->deleteLater();
}

void AppUpdates::startCheckAppUpgrade(bool isAuto) {
    // An automatic check does nothing here; askNewestVersion passes false to get past this line.
    if (isAuto) return;
    if (mHooks.applyNetworkProxy) mHooks.applyNetworkProxy();
    CUpdateMgr::GetInstance()->StartCheck();
}

// Sets up a download of the updater program and returns while it runs; the outcome arrives later
// as upgradeDownloadResult. The order matters: proxy and folders first, then the manager and its
// tasks, then the connections, and the start last.
void AppUpdates::updateUpgradeExe() {
    if (mHooks.applyNetworkProxy) mHooks.applyNetworkProxy();
    const QString download = downloadFolder();
    // These settings are static, shared by whatever manager exists, and are therefore in place
    // before the new one is made.
    UpdateTaskManager::SetProcessOption(false);
    UpdateTaskManager::SetDownloadFolder(download.toStdString());
    UpdateTaskManager::SetDecompressFolder((download + QStringLiteral("/decompress")).toStdString());
    UpdateTaskManager::SetTargetFolder(mContext.dataFolder().toStdString());
    // One manager exists at a time; an earlier one goes before its pointer is overwritten.
    // Deleting null on the first run does nothing.
    delete mDownloadObject;
    auto* manager = new UpdateTaskManager();
    mDownloadObject = manager;
    manager->SetModuleList({QByteArray("upgrade_exe")});
    // Without the program its version file describes something that is not there, so it is removed
    // before the tasks are put together.
    if (!QFile::exists(QDir(mContext.dataFolder()).filePath(kUpdaterName)))
        QFile::remove(QDir(mContext.dataFolder()).filePath(kUpdaterVersionFile));
    if (!RunUpgradeProgramTasks(manager, upgradeInfoUrl())) {
        // Queued, so the caller gets back to its event loop before the failure is reported, just
        // as with a failure that comes later.
        QMetaObject::invokeMethod(this, "upgradeDownloadResult", Qt::QueuedConnection, Q_ARG(bool, false));
        return;
    }
    // The handlers from here on are direct and run in whichever thread the manager emits from.
    // They therefore emit nothing of this object themselves but queue the signal by name, which
    // brings it to this object's thread. The names and argument types in these calls are matched
    // at run time, so a renamed signal would still compile.
    connect(
        manager, &UpdateTaskManager::sig_task_process, this,
        [this](QString, int, qlonglong cur, qlonglong total) {
            QMetaObject::invokeMethod(this, "upgradeDownloadProcess", Qt::QueuedConnection,
                                      Q_ARG(qlonglong, cur), Q_ARG(qlonglong, total));
        },
        Qt::DirectConnection);
    // The whole download folder goes, with the decompress folder inside it, so the next attempt
    // starts without leftovers.
    connect(
        manager, &UpdateTaskManager::sig_task_error, this,
        [this, download](QString, QString error) {
            if (QDir(download).exists()) QDir(download).removeRecursively();
            CLogLog1(LOGLEVEL_WARN, kSourceName, __LINE__,
                     "Some error occured when update UpgradePixelmend.exe, %s", error.toUtf8().constData());
            QMetaObject::invokeMethod(this, "upgradeDownloadResult", Qt::QueuedConnection,
                                      Q_ARG(bool, false));
        },
        Qt::DirectConnection);
    connect(
        manager, &UpdateTaskManager::sig_task_all_done, this,
        [this] {
            const QString folder = QString::fromStdString(UpdateTaskManager::GetDownloadFolder());
            if (QDir(folder).exists()) QDir(folder).removeRecursively();
            CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__, "Update UpgradePixelmend.exe succeed");
            QMetaObject::invokeMethod(this, "upgradeDownloadResult", Qt::QueuedConnection, Q_ARG(bool, true));
        },
        Qt::DirectConnection);
    // Nothing to update is reported as success, like a finished download.
    connect(
        manager, &UpdateTaskManager::sig_noneed_update, this,
        [this] {
            CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__,
                     "Update UpgradePixelmend.exe done, no need update");
            QMetaObject::invokeMethod(this, "upgradeDownloadResult", Qt::QueuedConnection, Q_ARG(bool, true));
        },
        Qt::DirectConnection);
    // The manager asks for the running updater to be ended before files are copied. The wait
    // inside killUpdater holds up the emitting thread.
    connect(
        manager, &UpdateTaskManager::sig_requestprograme_closeinfo, this,
        [this, manager] {
            if (!killUpdater()) {
                // Emitted on the manager so that the error handler above does the clean-up, the
                // log line and the false result in one place.
                emit manager->sig_task_error(QStringLiteral("upgrade_exe"),
                                             QStringLiteral("the running updater did not end"));
                return;
            }
            manager->StartFileCopyThread();
        },
        Qt::DirectConnection);
    // Comes after the connections, since a signal emitted before them would be lost.
    manager->StartModules();
    CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__, "Update UpgradePixelmend.exe started...");
}

// True means that no updater is running any more, including when there was none: without lock
// information, or with a lock left behind by an ended process, no signal is sent.
bool AppUpdates::killUpdater(int waitMs) {
    QLockFile lock(updaterLockPath());
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || !processRuns(pid)) return true;
    // Only the process that holds the updater's lock, and only politely.
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    QElapsedTimer timer;
    timer.start();
    // Looks about every 50 ms until the process is gone or waitMs has passed. With waitMs 0 a
    // process still running at the first look gives false at once.
    while (processRuns(pid)) {
        if (timer.elapsed() >= waitMs) {
            CLogLog1(LOGLEVEL_WARN, kSourceName, __LINE__, "the updater (process %lld) did not end",
                     static_cast<long long>(pid));
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

void AppUpdates::startUpdate() {
    // Built here for the count in the log line; no process is started with them.
    const QStringList args = updaterArguments();
    CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__,
             "No updater program exists on this platform; opening the version's page instead (%d arguments)",
             static_cast<int>(args.size()));
    const QString link = mUpdateLink.isEmpty() ? QString::fromLatin1(kProductPage) : mUpdateLink;
    mDialogs.openLink(QStringLiteral("upui"), link, QString(), QStringLiteral("licl"));
    CGlobal::getInstance()->promotionSettings().setFetchDate(QString());
}

bool AppUpdates::knowsUpdateServers() const {
    return !getUpdateLogUrls().empty();
}

void AppUpdates::fetchUpdateServers() {
    // Without the hook nothing is fetched and no signal follows from here.
    if (mHooks.fetchServers) mHooks.fetchServers(false);
}

void AppUpdates::askNewestVersion() {
    startCheckAppUpgrade(false);
}

// Back to the first server, so the next check starts there. The version is stored before the
// signal, so a listener that calls getNewestVersion already gets the new one.
void AppUpdates::newestVersionFound(const QString& version) {
    setUpdateServerIndex(0);
    setNewestVersion(version);
    CGlobal::getInstance()->promotionSettings().setFetchVersion(version);
    emit sendNewVersionNum(version);
}

// Moves on to the following server, or back to the first with false once the list is used up. With
// three servers, index 0 becomes 1 and 1 becomes 2, both true; from 2 the next would be 3, so the
// index returns to 0 and the result is false. An empty list gives false straight away.
bool AppUpdates::nextUpdateServer() {
    const int index = getUpdateServerIndex() + 1;
    if (index < static_cast<int>(getUpdateLogUrls().size())) {
        setUpdateServerIndex(index);
        return true;
    }
    setUpdateServerIndex(0);
    return false;
}

void AppUpdates::openVersionPage(const QString& url) {
    mDialogs.openLink(QStringLiteral("upinfo"), url, QString(), QStringLiteral("licl"));
}

void AppUpdates::downloadUpdater() {
    updateUpgradeExe();
}

// Reports no result of its own. The pointer is cleared because both a second cancel and the next
// updateUpgradeExe delete it again.
void AppUpdates::cancelUpdaterDownload() {
    delete mDownloadObject;
    mDownloadObject = nullptr;
}
