// The missing-file watcher against real files in a temporary folder: inotify for the files,
// the folder poll for folders that vanish.

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "src/foundation/log/CLog.h"
#include "tests/windows/imagelist/ListTestSupport.h"
#include "src/windows/imagelist/LocalFileWatcher.h"
#include "tests/support/LogCapture.h"

namespace {

// Creates or truncates the file and writes one byte. QFile's destructor closes it on return, so
// the content is written out before the caller goes on. Calling it again on an existing path is
// how a test modifies a file without deleting it. The parent folder must already exist.
QString writeFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return path;
}

using testsupport::LogCapture;

}  // namespace

TEST(LocalFileWatcher, SameFileTwiceAndCaseVariantsAreSeparate) {
    QTemporaryDir dir;
    const QString a = writeFile(dir.filePath("a.png"));
    const QString upper = writeFile(dir.filePath("A.png"));
    LocalFileWatcher watcher;
    watcher.addWatchPath(a);
    watcher.addWatchPath(a);
    EXPECT_EQ(watcher.watchedFiles(), QStringList{a});
    EXPECT_EQ(watcher.watchedFolders(), QStringList{dir.path()});
    // The two names differ only in case, so this needs a case-sensitive file system, where they
    // are two files. The folder list must still hold one entry, since both lie in the same folder.
    watcher.addWatchPath(upper);
    EXPECT_EQ(watcher.watchedFiles().size(), 2);
    EXPECT_EQ(watcher.watchedFolders(), QStringList{dir.path()});
    EXPECT_TRUE(watcher.isPolling());
}

TEST(LocalFileWatcher, ManyFilesOfOneFolderGiveOneFolderAndPostponeThePoll) {
    QTemporaryDir dir;
    LocalFileWatcher watcher;
    QSignalSpy folders(&watcher, &LocalFileWatcher::localFolderMiss);
    for (int i = 0; i < 500; ++i) watcher.addWatchPath(writeFile(dir.filePath(QString("f%1.jpg").arg(i))));
    EXPECT_EQ(watcher.watchedFiles().size(), 500);
    EXPECT_EQ(watcher.watchedFolders(), QStringList{dir.path()});
    EXPECT_TRUE(watcher.isPolling());
    // The folder exists, so the poll reports nothing.
    EXPECT_FALSE(folders.wait(1800));
}

TEST(LocalFileWatcher, RefusedPathIsLoggedAndNotPolled) {
    LogCapture log;
    QTemporaryDir dir;
    LocalFileWatcher watcher;
    // This file is never created. The path must leave no trace: no file, no folder, and no poll
    // started for a folder without watched files.
    watcher.addWatchPath(dir.filePath("absent.png"));
    EXPECT_TRUE(watcher.watchedFiles().isEmpty());
    EXPECT_TRUE(watcher.watchedFolders().isEmpty());
    EXPECT_FALSE(watcher.isPolling());
    // The log text is awaited, not read at once, so the test doesn't depend on the message being
    // there when addWatchPath returns.
    ASSERT_TRUE(listtest::WaitUntil(
        [&] { return log.Contains("cant be watched, local file missing may cause Critical Error!"); }, 20000));
}

TEST(LocalFileWatcher, DeletedFileIsReportedTouchedFileIsNot) {
    QTemporaryDir dir;
    const QString a = writeFile(dir.filePath("a.png"));
    const QString b = writeFile(dir.filePath("b.png"));
    LocalFileWatcher watcher;
    QSignalSpy files(&watcher, &LocalFileWatcher::localFileMiss);
    watcher.addWatchPath(a);
    watcher.addWatchPath(b);
    // Truncating and rewriting b raises change events on a path that still exists, so the watcher
    // has to tell a change from a loss.
    writeFile(b);  // modified, still there
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(files.wait(20000));
    // The spy's wait returns at the first signal, which may be the one for a.
    QTest::qWait(200);  // let a wrongly reported b arrive too
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.at(0).at(0).toString(), a);
}

TEST(LocalFileWatcher, DeletedFolderAndFolderReplacedByFileAreReportedOnce) {
    QTemporaryDir root;
    const QString gone = root.filePath("gone");
    const QString replaced = root.filePath("replaced");
    const QString kept = root.filePath("kept");
    for (const QString& d : {gone, replaced, kept}) QDir().mkpath(d);
    LocalFileWatcher watcher;
    QSignalSpy folders(&watcher, &LocalFileWatcher::localFolderMiss);
    watcher.addWatchPath(writeFile(gone + "/1.png"));
    watcher.addWatchPath(writeFile(replaced + "/2.png"));
    watcher.addWatchPath(writeFile(kept + "/3.png"));
    ASSERT_TRUE(QDir(gone).removeRecursively());
    ASSERT_TRUE(QDir(replaced).removeRecursively());
    // A plain file now stands at the folder's old path. Checking only that the path exists would
    // pass here, so the watcher must notice that it is no longer a folder.
    writeFile(replaced);
    ASSERT_TRUE(folders.wait(20000));
    // Both losses must come in one signal, whose single argument lists the paths in the order they
    // were added. The kept folder is not in it and stays watched, so the poll goes on.
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders.at(0).at(0).toStringList(), (QStringList{gone, replaced}));
    EXPECT_EQ(watcher.watchedFolders(), QStringList{kept});
    EXPECT_TRUE(watcher.isPolling());
    EXPECT_FALSE(folders.wait(1800));  // reported once only
}

TEST(LocalFileWatcher, LastFolderGoneStopsThePoll) {
    QTemporaryDir root;
    const QString gone = root.filePath("gone");
    QDir().mkpath(gone);
    LocalFileWatcher watcher;
    QSignalSpy folders(&watcher, &LocalFileWatcher::localFolderMiss);
    watcher.addWatchPath(writeFile(gone + "/1.png"));
    // This takes the watched file along with its folder. With no other folder watched, the list
    // empties and the poll has nothing left to check.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    ASSERT_TRUE(folders.wait(20000));
    EXPECT_TRUE(watcher.watchedFolders().isEmpty());
    EXPECT_FALSE(watcher.isPolling());
}

TEST(LocalFileWatcher, RemovingFilesRebuildsFoldersAndTheLastStopsThePoll) {
    QTemporaryDir root;
    QDir().mkpath(root.filePath("x"));
    QDir().mkpath(root.filePath("y"));
    const QString a = writeFile(root.filePath("x/a.png"));
    const QString b = writeFile(root.filePath("y/b.png"));
    LocalFileWatcher watcher;
    watcher.addWatchPath(a);
    watcher.addWatchPath(b);
    EXPECT_EQ(watcher.watchedFolders(), (QStringList{root.filePath("x"), root.filePath("y")}));
    // One path is watched and the other was never added, which must be harmless. Since a was the
    // only file in x, that folder drops out, while y stays because of b.
    watcher.removeWatchPaths({a.toStdString(), root.filePath("never.png").toStdString()});
    EXPECT_EQ(watcher.watchedFiles(), QStringList{b});
    EXPECT_EQ(watcher.watchedFolders(), QStringList{root.filePath("y")});
    EXPECT_TRUE(watcher.isPolling());
    watcher.removeWatchPaths({b.toStdString()});
    EXPECT_TRUE(watcher.watchedFiles().isEmpty());
    EXPECT_TRUE(watcher.watchedFolders().isEmpty());
    EXPECT_FALSE(watcher.isPolling());
}
