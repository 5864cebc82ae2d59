#pragma once
// Notices listed image files that vanish from disk. Files go to the system watcher (inotify);
// their parent folders are polled every 1500 ms, since a removed folder does not always reach
// the watcher as a change of each file in it.

#include <string>
#include <vector>

#include <QMutex>
#include <QObject>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

class LocalFileWatcher : public QObject {
    Q_OBJECT

public:
    explicit LocalFileWatcher(QObject* parent = nullptr);

    // Starts watching one image file; a file the system refuses is logged and not polled.
    void addWatchPath(const QString& path);
    // Stops watching these files (UTF-8 paths) and rebuilds the polled folders.
    void removeWatchPaths(std::vector<std::string> paths);

    QStringList watchedFiles() const;
    QStringList watchedFolders() const;
    bool isPolling() const;

signals:
    void localFileMiss(QString filePath);
    void localFolderMiss(QStringList path);

private:
    void onFileChanged(const QString& path);
    void checkFolders();
    static QString parentFolder(const QString& path);

    QFileSystemWatcher* mWatcher = nullptr;
    mutable QMutex mMutex;
    QStringList mFolders;
    QTimer* mTimer = nullptr;
};
