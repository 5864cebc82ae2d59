// The application's side of the updater: the update check, the refresh of the updater program
// through the update engine, its launch arguments and the end of a running updater. No updater
// program exists on this platform and nothing downloaded is ever executed here.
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

#include "app/CNuvrelApp.h"
#include "app/UpdateWidget.h"
#include "app/services/TrackingLink.h"
#include "interface/CGlobal.h"
#include "interface/CLanguage.h"
#include "platform/log/CLog.h"
#include "platform/process/QuitRequestServer.h"
#include "update/CUpdateMgr.h"
#include "update/UpdateClientFunctions.h"
#include "update/UpdateTaskManager.h"

namespace {
// Checks for a newer version, refreshes the updater program in the data folder and opens the
// version's page. updateUpgradeExe builds a task manager whose signals come back as queued
// upgradeDownloadProcess and upgradeDownloadResult calls. The updater's lock file links two parts:
// checkUpdate tries it to see whether the updater runs, and killUpdater reads the process id from
// it. The last methods step through the list of update servers and store the version found.
constexpr const char* kUpdaterName = "UpgradePixelmend.exe";
constexpr const char* kUpdaterVersionFile = "upgrade_exe.json";
constexpr const char* kProductPage = "https://www.nuvrel.com/pixelmend/";

// A process that has ended but is not yet reaped counts as ended.
bool processRuns(qint64 pid) {
    // Signal 0 sends nothing and just tests the process. Ids of 0 and below are refused first,
    // because kill takes them for process groups.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    // The program name stands in brackets and may hold brackets itself, so the search runs from
    // the end. In "42 (a) b) Z 1" the last bracket is followed by a space and the state, which
    // close + 2 picks out; Z is a zombie.
    const int close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

QString downloadFolder() {
    QDir appData(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // Replaces the last part of Qt's data path: /x/Org/App becomes
    // /x/Org/Nuvrel/Pixelmend/upgradedownload.
    appData.cdUp();
    return appData.absolutePath() + QStringLiteral("/Nuvrel/Pixelmend/upgradedownload");
}
}  // namespace

QString CNuvrelApp::updaterLockPath() const {
    return mDataFolder + QStringLiteral("/Pixelmend Upgrade.lock");
}

QString CNuvrelApp::updaterSocketName() const {
    return QuitRequestServer::serverName(mDataFolder) + QStringLiteral("-upgrade");
}

QStringList CNuvrelApp::updaterArguments() const {
    NetworkSettings& network = CGlobal::getInstance()->networkSettings();
    QStringList args;
    // The addresses hold colons themselves, so a reader of these arguments has to split at the
    // first colon.
    args << QStringLiteral("lang:") + CLanguage::getInstance()->getSavedLanguage()
         << QStringLiteral("path:") + QCoreApplication::applicationDirPath()
         << QStringLiteral("url:") + upgradeInfoUrl()
         << QStringLiteral("waitprocess:") + QString::number(QCoreApplication::applicationPid())
         << QStringLiteral("traceurl:") + tr("https://www.nuvrel.com/pixelmend/");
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

void CNuvrelApp::checkUpdate() {
    QLockFile lock(updaterLockPath());
    // A wait of 0 makes tryLock return at once instead of holding up the window.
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
    // The lock was just a test. Kept through the blocking exec, it would make this program look
    // like a running updater.
    lock.unlock();
    emit updateDialogRequested();
    auto* dialog = new UpdateWidget(*this, *mEvents, mMainWindow.data());
    dialog->exec();
    dialog->deleteLater();
}

void CNuvrelApp::startCheckAppUpgrade(bool isAuto) {
    if (isAuto) return;
    applyNetworkProxy();
    CUpdateMgr::GetInstance()->StartCheck();
}

void CNuvrelApp::updateUpgradeExe() {
    applyNetworkProxy();
    const QString download = downloadFolder();
    UpdateTaskManager::SetProcessOption(false);
    UpdateTaskManager::SetDownloadFolder(download.toStdString());
    UpdateTaskManager::SetDecompressFolder((download + QStringLiteral("/decompress")).toStdString());
    UpdateTaskManager::SetTargetFolder(mDataFolder.toStdString());
    // A manager from an earlier download goes before its successor is stored, so mDownloadObject
    // stands for one download at a time.
    delete mDownloadObject;
    auto* manager = new UpdateTaskManager();
    mDownloadObject = manager;
    manager->SetModuleList({QByteArray("upgrade_exe")});
    // A version file without its program would describe an updater that is not there.
    if (!QFile::exists(QDir(mDataFolder).filePath(kUpdaterName)))
        QFile::remove(QDir(mDataFolder).filePath(kUpdaterVersionFile));
    if (!RunUpgradeProgramTasks(manager, upgradeInfoUrl())) {
        QMetaObject::invokeMethod(this, "upgradeDownloadResult", Qt::QueuedConnection, Q_ARG(bool, false));
        return;
    }
    // The handlers are direct, so they run in the thread that emits; the queued invokeMethod then
    // carries the result to this object's own thread.
    connect(
        manager, &UpdateTaskManager::sig_task_process, this,
        [this](QString, int, qlonglong cur, qlonglong total) {
            QMetaObject::invokeMethod(this, "upgradeDownloadProcess", Qt::QueuedConnection,
                                      Q_ARG(qlonglong, cur), Q_ARG(qlonglong, total));
        },
        Qt::DirectConnection);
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
    // Nothing to update counts as success, so the receiver gets true here as well.
    connect(
        manager, &UpdateTaskManager::sig_noneed_update, this,
        [this] {
            CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__,
                     "Update UpgradePixelmend.exe done, no need update");
            QMetaObject::invokeMethod(this, "upgradeDownloadResult", Qt::QueuedConnection, Q_ARG(bool, true));
        },
        Qt::DirectConnection);
    // The copy starts once killUpdater confirms that the old updater has ended. A refusal goes out
    // as the manager's own sig_task_error, so the handler above removes the download and reports
    // false.
    connect(
        manager, &UpdateTaskManager::sig_requestprograme_closeinfo, this,
        [this, manager] {
            if (!killUpdater()) {
                emit manager->sig_task_error(QStringLiteral("upgrade_exe"),
                                             QStringLiteral("the running updater did not end"));
                return;
            }
            manager->StartFileCopyThread();
        },
        Qt::DirectConnection);
    // Comes after the connections, so that no signal of the modules is sent before its handler
    // exists.
    manager->StartModules();
    CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__, "Update UpgradePixelmend.exe started...");
}

bool CNuvrelApp::killUpdater(int waitMs) {
    QLockFile lock(updaterLockPath());
    qint64 pid = 0;
    QString host;
    QString application;
    // No lock information, or a process that has ended, leaves nothing to stop and counts as
    // success.
    if (!lock.getLockInfo(&pid, &host, &application) || !processRuns(pid)) return true;
    // Only the process that holds the updater's lock, and only politely.
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    QElapsedTimer timer;
    timer.start();
    // The process is tested before the time. With waitMs 100 the tests come at about 0, 50 and 100
    // ms, and a process still running at the last one gives false.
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

void CNuvrelApp::startUpdate() {
    // Built for the count in the log line; no program receives them.
    const QStringList args = updaterArguments();
    CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__,
             "No updater program exists on this platform; opening the version's page instead (%d arguments)",
             static_cast<int>(args.size()));
    const QString link = mUpdateLink.isEmpty() ? QString::fromLatin1(kProductPage) : mUpdateLink;
    openLink(QStringLiteral("upui"), link, QString(), QStringLiteral("licl"));
    CGlobal::getInstance()->promotionSettings().setFetchDate(QString());
}

void CNuvrelApp::openLink(const QString& tag, const QString& url, const QString& extra,
                          const QString& event) {
    if (url.isEmpty()) return;
    if (mLinkOpener) {
        mLinkOpener(tag, url, extra, event);
        return;
    }
    openWebLink(tag, url, extra, event);
}

bool CNuvrelApp::knowsUpdateServers() const {
    return !getUpdateLogUrls().empty();
}

void CNuvrelApp::fetchUpdateServers() {
    fetchUpdateUrls(false);
}

void CNuvrelApp::askNewestVersion() {
    startCheckAppUpgrade(false);
}

void CNuvrelApp::newestVersionFound(const QString& version) {
    // A server has answered, so the next search starts at the first one again.
    setUpdateServerIndex(0);
    setNewestVersion(version);
    CGlobal::getInstance()->promotionSettings().setFetchVersion(version);
    emit sendNewVersionNum(version);
}

bool CNuvrelApp::nextUpdateServer() {
    // With three servers, index 0 moves to 1 and 1 to 2, both true; from 2 the next would be 3, so
    // the index returns to 0 and false ends the round. An empty list gives false at once.
    const int index = getUpdateServerIndex() + 1;
    if (index < static_cast<int>(getUpdateLogUrls().size())) {
        setUpdateServerIndex(index);
        return true;
    }
    setUpdateServerIndex(0);
    return false;
}

void CNuvrelApp::openVersionPage(const QString& url) {
    openLink(QStringLiteral("upinfo"), url, QString(), QStringLiteral("licl"));
}

void CNuvrelApp::downloadUpdater() {
    updateUpgradeExe();
}

void CNuvrelApp::cancelUpdaterDownload() {
    cancelDownload();
}
