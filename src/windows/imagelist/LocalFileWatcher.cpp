/*
 * Reports watched files that disappear, by two routes: the system watcher signals a change of a
 * single file, and a timer checks that the parent folders still exist. The folder list is derived
 * from the watcher's files and guarded by the mutex. The timer starts with the first folder and
 * stops once none is left.
 */
#include "src/windows/imagelist/LocalFileWatcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutexLocker>
#include <QTimer>

#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/Logging.h"

namespace {
constexpr int kFolderPollMs = 1500;
}

LocalFileWatcher::LocalFileWatcher(QObject* parent) : QObject(parent) {
    mWatcher = new QFileSystemWatcher(this);
    connect(mWatcher, &QFileSystemWatcher::fileChanged, this, &LocalFileWatcher::onFileChanged);
    mTimer = new QTimer(this);
    mTimer->setInterval(kFolderPollMs);
    connect(mTimer, &QTimer::timeout, this, &LocalFileWatcher::checkFolders);
}

QString LocalFileWatcher::parentFolder(const QString& path) {
    return QString::fromStdString(diropt::ParentPath(path.toStdString()));
}

void LocalFileWatcher::addWatchPath(const QString& path) {
    // addPath() also returns false for a path already watched, so without this test a duplicate
    // would log the warning.
    if (mWatcher->files().contains(path, Qt::CaseSensitive)) return;
    if (!mWatcher->addPath(path)) {
        LOG_WARN("File <%s> cant be watched, local file missing may cause Critical Error!",
                 path.toUtf8().constData());
        return;
    }
    QMutexLocker lock(&mMutex);
    const QString folder = parentFolder(path);
    if (!mFolders.contains(folder, Qt::CaseSensitive)) mFolders.append(folder);
    // Restarting on every addition keeps a large import from polling while it still runs.
    if (!mFolders.isEmpty()) mTimer->start();
}

// A folder may hold other watched files, so the list is rebuilt from what the watcher still has:
// dropping /a/1.png while /a/2.png stays keeps /a polled.
void LocalFileWatcher::removeWatchPaths(std::vector<std::string> paths) {
    for (const std::string& utf8 : paths) {
        const QString path = QString::fromStdString(utf8);
        if (mWatcher->files().contains(path, Qt::CaseSensitive)) mWatcher->removePath(path);
    }
    const QStringList left = mWatcher->files();
    QMutexLocker lock(&mMutex);
    mFolders.clear();
    if (left.isEmpty()) {
        if (mTimer->isActive()) mTimer->stop();
        return;
    }
    for (const QString& file : left) {
        const QString folder = parentFolder(file);
        if (!mFolders.contains(folder, Qt::CaseSensitive)) mFolders.append(folder);
    }
    if (!mFolders.isEmpty() && !mTimer->isActive()) mTimer->start();
}

QStringList LocalFileWatcher::watchedFiles() const {
    return mWatcher->files();
}

QStringList LocalFileWatcher::watchedFolders() const {
    QMutexLocker lock(&mMutex);
    return mFolders;
}

bool LocalFileWatcher::isPolling() const {
    return mTimer->isActive();
}

// The watcher signals edits as well, so only a path that no longer exists is reported.
void LocalFileWatcher::onFileChanged(const QString& path) {
    if (!QFileInfo(path).exists()) emit localFileMiss(path);
}

void LocalFileWatcher::checkFolders() {
    QStringList missing;
    {
        QMutexLocker lock(&mMutex);
        for (const QString& folder : mFolders) {
            if (!QFileInfo(folder).isDir()) missing.append(folder);
        }
    }
    if (missing.isEmpty()) return;
    bool empty = false;
    {
        QMutexLocker lock(&mMutex);
        // Dropped before the signal, so the next poll does not report the same folder again.
        for (const QString& folder : missing) mFolders.removeOne(folder);
        empty = mFolders.isEmpty();
    }
    // Emitted with the mutex released: a directly connected slot may call back into this object,
    // and locking the non-recursive mutex twice would deadlock.
    emit localFolderMiss(missing);
    if (empty) mTimer->stop();
}
