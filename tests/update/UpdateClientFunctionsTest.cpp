// The blocking fetches on loopback and the process scan.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include "tests/support/TestHttpServer.h"
#include "tests/update/DownloadTestSupport.h"
#include "update/UpdateClientFunctions.h"

namespace {

// One address serves three resources in turn while the target path stays the same, so each failure
// is tried against a file that already holds good content.
TEST(DownloadFileSync, CreatesFoldersAndKeepsTheOldFileOnFailure) {
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir dir;
    const QByteArray body = RandomBytes(100000, 5);
    TestHttpResource good;
    good.body = body;
    server.SetResource("/f.bin", good);
    // Neither "a" nor "b" exists yet, so the download has to create both.
    const QString target = dir.path() + "/a/b/f.bin";
    ASSERT_TRUE(DownloadFileSync(server.Url("f.bin"), target));
    EXPECT_EQ(ReadFileBytes(target), body);

    TestHttpResource missing;
    missing.status = 404;
    missing.body = "gone";
    server.SetResource("/f.bin", missing);
    // Drops the request of the good download, so the 3 below counts the tries against the 404
    // alone.
    server.ClearLog();
    EXPECT_FALSE(DownloadFileSync(server.Url("f.bin"), target));
    EXPECT_EQ(server.Requests("GET", "/f.bin").size(), 3u);
    EXPECT_EQ(ReadFileBytes(target), body);

    // A body cut short of its "Content-Length" never replaces the file.
    TestHttpResource cut;
    // Another seed than the good body's 5, so any overwritten byte shows in the comparison.
    cut.body = RandomBytes(100000, 6);
    cut.cutAfter = 5000;
    server.SetResource("/f.bin", cut);
    EXPECT_FALSE(DownloadFileSync(server.Url("f.bin"), target));
    EXPECT_EQ(ReadFileBytes(target), body);
}

TEST(FetchUrlList, AnUnreadableDocumentIsAskedThreeTimes) {
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    TestHttpResource bad;
    bad.body = "not json";
    server.SetResource("/urls.json", bad);
    // The server answers normally here; a body that does not parse is enough to count as a failed
    // try.
    EXPECT_TRUE(FetchUrlList(server.Url("urls.json").toStdString()).empty());
    EXPECT_EQ(server.Requests("GET", "/urls.json").size(), 3u);
}

TEST(FetchDeviceModelUrl, ADeadServerIsAskedThreeTimes) {
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    TestHttpResource dead;
    dead.status = 500;
    server.SetResource("/dev/config.json", dead);
    EXPECT_TRUE(FetchDeviceModelUrl(server.Url(), "dev", "gpu").isEmpty());
    EXPECT_EQ(server.Requests("GET", "/dev/config.json").size(), 3u);
}

TEST(IsProcessRunning, FindsACopyOfSleepUnderAUniqueName) {
    QTemporaryDir dir;
    // 7 letters and 8 hex digits make 15 characters, the longest process name Linux keeps in its
    // short form.
    const QString name = "PmSleep" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString copy = dir.path() + "/" + name;
    ASSERT_TRUE(QFile::copy("/bin/sleep", copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner);
    // Checked before the start, so a later true can only come from the process started here.
    EXPECT_FALSE(IsProcessRunning(QString(), name));
    QProcess process;
    process.start(copy, {"30"});
    ASSERT_TRUE(process.waitForStarted(5000));
    // The upper-case name must match as well, so the comparison ignores case.
    EXPECT_TRUE(IsProcessRunning(QString(), name.toUpper()));
    // Ends the 30-second sleep early, before its temporary folder is removed.
    process.kill();
    process.waitForFinished(5000);
}

}  // namespace
