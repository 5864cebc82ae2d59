#pragma once
// The program's update as the title bar and the update dialog reach it (IAppUpdates, IAppUpdater):
// the update servers and the index of the one the next check asks, the newest version found, the
// updater program's refresh, launch arguments and end, and the version's page. The application
// object owns one; its server-address fetch hands over the servers and version it found.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "src/app/services/IAppUpdater.h"
#include "src/app/services/IAppUpdates.h"

class AppEvents;
class IAppContext;
class IAppDialogs;

class AppUpdates : public QObject, public IAppUpdates, public IAppUpdater {
    Q_OBJECT
public:
    // What the application provides besides its context (data folder) and dialogs (links, the
    // main window the update dialog opens over).
    struct Hooks {
        // Starts the server-address fetch (no start delay when false), unless one runs.
        std::function<void(bool delay)> fetchServers;
        std::function<void()> applyNetworkProxy;
    };

    // The updater's signals are repeated on `events` (in the emitting thread), where the windows
    // and the update dialog listen.
    AppUpdates(IAppContext& context, IAppDialogs& dialogs, AppEvents& events, Hooks hooks,
               QObject* parent = nullptr);
    ~AppUpdates() override;

    // The upgrade-information address: PIXELMEND_UPGRADE_INFO_URL when set, else the command line's.
    static QString upgradeInfoUrl();

    // IAppUpdates.
    void checkUpdate() override;
    QString getNewestVersion() const override;
    // IAppUpdater.
    bool knowsUpdateServers() const override;
    void fetchUpdateServers() override;
    void askNewestVersion() override;
    void newestVersionFound(const QString& version) override;
    bool nextUpdateServer() override;
    void openVersionPage(const QString& url) override;
    void downloadUpdater() override;
    void cancelUpdaterDownload() override;
    void startUpdate() override;

    // The update-check servers in the order they are asked; setting them makes the first current.
    std::vector<std::string> getUpdateLogUrls() const;
    void setUpdateLogUrls(std::vector<std::string> urls);
    int getUpdateServerIndex() const { return mUpdateServerIndex; }
    void setUpdateServerIndex(int index) { mUpdateServerIndex = index; }
    void setNewestVersion(const QString& version);
    // What the server-address fetch found (any thread): the servers (added to the known ones, or
    // in their place) and the version; announces both.
    void serversFetched(const std::vector<std::string>& logUrls, const QString& version, bool append);

    // The updater's side. No updater program runs on this platform: "Pixelmend Upgrade.lock" in the
    // data folder marks a running one, and its quit socket takes the "2688" message.
    QString updaterLockPath() const;
    QString updaterSocketName() const;
    // The updater's key:value arguments; the proxy password is never among them.
    QStringList updaterArguments() const;
    // The page the version's answer named; startUpdate opens it (else the product page).
    void setUpdateLink(const QString& link) { mUpdateLink = link; }
    // A manual check asks the update engine (an automatic one does not).
    void startCheckAppUpgrade(bool isAuto);
    // Refreshes the updater program through the update engine; the end comes as
    // upgradeDownloadResult, the progress as upgradeDownloadProcess.
    void updateUpgradeExe();
    // Ends only the process recorded in the updater's lock: SIGTERM, then at most `waitMs`.
    // False (and a WARN line) when it did not end.
    bool killUpdater(int waitMs = 10000);
    QObject* getDownloadObject() const { return mDownloadObject; }

signals:
    void sendNewVersionNum(QString versionNum);
    void upgradeDownloadProcess(qlonglong cur, qlonglong total);
    void upgradeDownloadResult(bool success);
    void updateLogUrlsFetched(bool rst);
    // checkUpdate found no running updater: the update dialog is to open.
    void updateDialogRequested();

private:
    IAppContext& mContext;
    IAppDialogs& mDialogs;
    AppEvents& mEvents;
    Hooks mHooks;
    mutable std::mutex mLogUrlsMutex;
    std::vector<std::string> mUpdateLogUrls;
    int mUpdateServerIndex = 0;
    mutable std::mutex mVersionMutex;
    QString mNewestVersion;
    QString mUpdateLink;
    QObject* mDownloadObject = nullptr;
};
