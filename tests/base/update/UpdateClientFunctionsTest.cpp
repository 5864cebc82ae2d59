// The blocking fetches on loopback and the process scan.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include "tests/support/TestHttpServer.h"
#include "tests/base/update/DownloadTestSupport.h"
#include "src/base/update/UpdateClientFunctions.h"

namespace {

TEST(DownloadFileSync, CreatesFoldersAndKeepsTheOldFileOnFailure) {
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir dir;
    const QByteArray body = RandomBytes(100000, 5);
    TestHttpResource good;
    good.body = body;
    server.SetResource("/f.bin", good);
    const QString target = dir.path() + "/a/b/f.bin";
    ASSERT_TRUE(DownloadFileSync(server.Url("f.bin"), target));
    EXPECT_EQ(ReadFileBytes(target), body);

    TestHttpResource missing;
    missing.status = 404;
    missing.body = "gone";
    server.SetResource("/f.bin", missing);
    server.ClearLog();
    EXPECT_FALSE(DownloadFileSync(server.Url("f.bin"), target));
    EXPECT_EQ(server.Requests("GET", "/f.bin").size(), 3u);
    EXPECT_EQ(ReadFileBytes(target), body);

    // A body cut short of its "Content-Length" never replaces the file.
    TestHttpResource cut;
    cut.body = RandomBytes(100000, 6);
    cut.cutAfter = 5000;
    server.SetResource("/f.bin", cut);
    EXPECT_FALSE(DownloadFileSync(server.Url("f.bin"), target));
    EXPECT_EQ(ReadFileBytes(target), body);
}

// A file of exactly the largest size the fetch takes, framed by its length, by chunks or by the
// connection's end, arrives whole and is held once: the fetch keeps the body in memory, but never
// a second copy of it (a buffer grown by reallocation holds the old block beside the new one).
TEST(DownloadFileSync, AFileAtTheLimitIsHeldOnce) {
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    const QByteArray piece = RandomBytes(1024 * 1024, 7);
    const std::string expected = Md5Of(piece.repeated(kSyncFileMaxBytes / piece.size()));
    struct Framing {
        const char* name;
        bool chunked;
        bool announced;
    };
    for (const Framing framing : {Framing{"length", false, true}, Framing{"chunks", true, false},
                                  Framing{"connection end", false, false}}) {
        SCOPED_TRACE(framing.name);
        TestHttpResource file;
        file.body = piece;
        file.endless = true;
        file.repeatUntil = kSyncFileMaxBytes;
        file.chunked = framing.chunked;
        file.chunkSize = 256 * 1024;
        if (framing.announced) file.announcedLength = kSyncFileMaxBytes;
        server.SetResource("/f.bin", file);
        QTemporaryDir dir;
        {
            const MemoryRise rise;
            ASSERT_TRUE(DownloadFileSync(server.Url("f.bin"), dir.filePath("f.bin")));
            // The body, the reader's and the server's buffers (a few MiB) and room for the rest.
            if (MemoryRise::kMeasurable) EXPECT_LT(rise.PeakMiB(), kSyncFileMaxBytes / (1024 * 1024) + 32);
        }
        EXPECT_EQ(Md5Of(ReadFileBytes(dir.filePath("f.bin"))), expected);
    }
}

TEST(FetchUrlList, AnUnreadableDocumentIsAskedThreeTimes) {
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    TestHttpResource bad;
    bad.body = "not json";
    server.SetResource("/urls.json", bad);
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
    const QString name = "PmSleep" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString copy = dir.path() + "/" + name;
    ASSERT_TRUE(QFile::copy("/bin/sleep", copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(IsProcessRunning(QString(), name));
    QProcess process;
    process.start(copy, {"30"});
    ASSERT_TRUE(process.waitForStarted(5000));
    EXPECT_TRUE(IsProcessRunning(QString(), name.toUpper()));
    process.kill();
    process.waitForFinished(5000);
}

}  // namespace
