#pragma once
// What the update dialog asks of the application: the update servers asked in turn, the version
// found, the version's page, and the updater's download and the update itself. Progress and ends
// come on AppEvents.
#include <QString>

class IAppUpdater {
public:
    virtual ~IAppUpdater() = default;
    // True when the list of update servers is known; else `fetchUpdateServers` asks for it and
    // `AppEvents::updateLogUrlsFetched` says when it came.
    virtual bool knowsUpdateServers() const = 0;
    virtual void fetchUpdateServers() = 0;
    // Asks the current update server for the newest version (the answer comes from the update
    // manager).
    virtual void askNewestVersion() = 0;
    // A server answered with `version`: it becomes the newest known, and the next check starts
    // again at the first server.
    virtual void newestVersionFound(const QString& version) = 0;
    // The current server failed: true when another one is left to ask (it becomes current),
    // false when all failed (the first becomes current again).
    virtual bool nextUpdateServer() = 0;
    // The version's own page, opened for the user.
    virtual void openVersionPage(const QString& url) = 0;
    // The updater program's download (progress and end on AppEvents), its cancellation, and the
    // update itself once it is in place.
    virtual void downloadUpdater() = 0;
    virtual void cancelUpdaterDownload() = 0;
    virtual void startUpdate() = 0;
};
