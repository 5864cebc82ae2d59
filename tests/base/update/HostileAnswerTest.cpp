// Hostile servers on loopback against the document fetches and the whole-file fetch: an endless
// body, a huge "Content-Length" over a trickle, and a trickle that takes far longer than the
// deadline. Every client ends with a failure, keeps no more than its limit, and gives the
// connection up before the server is done (read from the server's own log of what it sent).

#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/TestHttpServer.h"
#include "tests/base/update/DownloadTestSupport.h"
#include "src/base/update/RequestNewVersionInfo.h"
#include "src/base/update/UpdateClientFunctions.h"
#include "src/base/update/UpdateTaskManager.h"

namespace {

constexpr int kWaitMs = 60000;

// The largest buffer the system gives a socket in one direction, from its tcp_rmem or tcp_wmem
// line ("least default largest"); `fallback` where it cannot be read.
qint64 LargestSocketBuffer(const char* file, qint64 fallback) {
    QFile limits(file);
    if (!limits.open(QIODevice::ReadOnly)) return fallback;
    const QList<QByteArray> fields = limits.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 largest = fields.size() == 3 ? fields[2].toLongLong(&ok) : 0;
    return ok && largest > 0 ? largest : fallback;
}

// Bytes the system may hold between the two ends of a loopback connection (the sender's and the
// receiver's socket buffers, which grow up to the system's largest on a busy machine), plus 1 MiB
// for the reader's own buffers: what a client may have been sent beyond its limit when it hangs up.
const qint64 kInFlight = LargestSocketBuffer("/proc/sys/net/ipv4/tcp_rmem", 6LL << 20) +
                         LargestSocketBuffer("/proc/sys/net/ipv4/tcp_wmem", 4LL << 20) + (1LL << 20);

// Qt's warnings while it lives ("device not open" and the like).
class WarningLog {
public:
    WarningLog() {
        Active() = this;
        previous = qInstallMessageHandler(&WarningLog::Handle);
    }
    ~WarningLog() {
        qInstallMessageHandler(previous);
        Active() = nullptr;
    }
    std::vector<QString> Lines() const {
        std::lock_guard lock(mutex);
        return lines;
    }

private:
    static WarningLog*& Active() {
        static WarningLog* active = nullptr;
        return active;
    }
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        WarningLog* log = Active();
        if (log == nullptr || type == QtDebugMsg || type == QtInfoMsg) return;
        std::lock_guard lock(log->mutex);
        log->lines.push_back(text);
    }

    QtMessageHandler previous = nullptr;
    mutable std::mutex mutex;
    std::vector<QString> lines;
};

// A body that repeats without end until `cap` bytes (the cap only ends the old, unlimited
// clients' tests).
TestHttpResource Endless(qint64 cap) {
    TestHttpResource resource;
    resource.body = RandomBytes(64 * 1024, 3);
    resource.endless = true;
    resource.cutAfter = cap;
    return resource;
}

// One byte every `delayMs`, `total` bytes in all, announced as `announced` bytes (-1: no length).
TestHttpResource Trickle(int delayMs, qint64 total, qint64 announced) {
    TestHttpResource resource;
    resource.body = "{\"models\":{\"urls\":[]}}";
    resource.endless = true;
    resource.chunkSize = 1;
    resource.chunkDelayMs = delayMs;
    resource.cutAfter = total;
    resource.announcedLength = announced;
    return resource;
}

// A document deadline short enough for a test; the rest as the program has it.
TransferLimits ShortDocument() {
    TransferLimits limits = TransferLimits::Document();
    limits.deadlineMs = 500;
    return limits;
}

class HostileAnswerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    // Every GET of `path` was answered with at most `bytes` of body, and its connection is closed.
    void ExpectEachGetEndedBy(const QByteArray& path, qint64 bytes, size_t count) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&]() {
                for (const TestHttpRequest& request : server.Requests("GET", path))
                    if (request.closedMsecs < 0) return false;
                return true;
            },
            kWaitMs));
        const auto requests = server.Requests("GET", path);
        EXPECT_EQ(requests.size(), count);
        for (const TestHttpRequest& request : requests)
            EXPECT_LE(request.bodyBytesSent, bytes) << path.constData();
    }

    // Runs one request and waits for its end; true when it delivered a document.
    bool Fetch(RequestNewVersionInfo& request, const QString& path, QString* error = nullptr) {
        QSignalSpy data(&request, &RequestNewVersionInfo::sig_updateinfo);
        QSignalSpy errors(&request, &RequestNewVersionInfo::sig_updateinfo_error);
        request.Request(server.Url(path));
        EXPECT_TRUE(QTest::qWaitFor([&]() { return data.count() + errors.count() > 0; }, kWaitMs));
        QTest::qWait(50);
        EXPECT_EQ(data.count() + errors.count(), 1);
        if (error && !errors.isEmpty()) *error = errors.at(0).at(1).toString();
        return !data.isEmpty();
    }

    TestHttpServer server;
};

TEST_F(HostileAnswerTest, AnEndlessBodyEndsEveryDocumentFetchAtItsLimit) {
    server.SetResource("/doc", Endless(96LL * 1024 * 1024));
    RequestNewVersionInfo request;
    QString error;
    EXPECT_FALSE(Fetch(request, "doc", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("larger than %1 bytes").arg(kDocumentMaxBodyBytes)))
        << error.toStdString();
    ExpectEachGetEndedBy("/doc", kDocumentMaxBodyBytes + kInFlight, 1);

    // The start-up fetches and the module address fetch are made of the same requests.
    server.ClearLog();
    EXPECT_TRUE(FetchUrlList(server.Url("doc").toStdString()).empty());
    ExpectEachGetEndedBy("/doc", kDocumentMaxBodyBytes + kInFlight, 3);

    server.ClearLog();
    UpdateTaskManager manager;
    EXPECT_FALSE(RunUpgradeProgramTasks(&manager, server.Url("doc")));
    ExpectEachGetEndedBy("/doc", kDocumentMaxBodyBytes + kInFlight, 3);
}

TEST_F(HostileAnswerTest, AnAnnouncedLengthOverTheLimitIsRefusedBeforeTheBody) {
    // A terabyte announced, then one byte every 100 ms (100 in all, so that a client that reads on
    // still ends).
    server.SetResource("/doc", Trickle(100, 100, 1LL << 40));
    RequestNewVersionInfo request;
    QString error;
    EXPECT_FALSE(Fetch(request, "doc", &error));
    EXPECT_TRUE(error.contains("announced as 1099511627776 bytes")) << error.toStdString();
    // Refused on the head, long before the body's end (the bound leaves a loaded machine seconds).
    ExpectEachGetEndedBy("/doc", 50, 1);

    server.ClearLog();
    QTemporaryDir dir;
    EXPECT_FALSE(DownloadFileSync(server.Url("doc"), dir.filePath("f.bin")));
    EXPECT_FALSE(QFile::exists(dir.filePath("f.bin")));
    ExpectEachGetEndedBy("/doc", 50, 3);
}

TEST_F(HostileAnswerTest, ATrickleEndsAtTheDeadline) {
    // One byte every 100 ms, 100 bytes: ten seconds a request, ten times the deadline.
    server.SetResource("/doc", Trickle(100, 100, -1));
    RequestNewVersionInfo request;
    request.SetLimits(ShortDocument());
    QString error;
    EXPECT_FALSE(Fetch(request, "doc", &error));
    EXPECT_TRUE(error.contains("no complete answer in 0.5 s")) << error.toStdString();
    ExpectEachGetEndedBy("/doc", 99, 1);

    server.ClearLog();
    std::string version;
    std::vector<std::string> promotions;
    EXPECT_TRUE(FetchServerAddressList(server.Url("doc").toStdString(), "en", &version, &promotions, nullptr,
                                       ShortDocument())
                    .empty());
    ExpectEachGetEndedBy("/doc", 99, 3);

    server.ClearLog();
    UpdateTaskManager manager;
    EXPECT_FALSE(RunUpgradeProgramTasks(&manager, server.Url("doc"), ShortDocument()));
    ExpectEachGetEndedBy("/doc", 99, 3);

    // The whole-file fetch has no deadline but a lowest rate: 10 bytes a second is below it.
    server.ClearLog();
    QTemporaryDir dir;
    TransferLimits file = TransferLimits::File(kSyncFileMaxBytes);
    file.rateWindowMs = 500;
    EXPECT_FALSE(DownloadFileSync(server.Url("doc"), dir.filePath("f.bin"), file));
    ExpectEachGetEndedBy("/doc", 99, 3);
}

// One chunk said to be 512 MiB, sent as fast as the server can: the document fetch and the
// whole-file fetch each hold their limit and a bounded buffer, never the chunk (the whole-file
// fetch keeps its body in memory by design, so its bound is twice its limit).
TEST_F(HostileAnswerTest, OneHugeChunkCannotGrowTheFetchesMemory) {
    TestHttpResource chunk;
    chunk.body = RandomBytes(1024 * 1024, 4);
    chunk.endless = true;
    chunk.chunkSize = 1024 * 1024;
    chunk.cutAfter = 512LL * 1024 * 1024;
    chunk.chunked = true;
    chunk.announcedChunk = chunk.cutAfter;
    server.SetResource("/doc", chunk);
    {
        const MemoryRise rise;
        RequestNewVersionInfo request;
        QString error;
        EXPECT_FALSE(Fetch(request, "doc", &error));
        EXPECT_TRUE(error.contains(QStringLiteral("larger than %1 bytes").arg(kDocumentMaxBodyBytes)))
            << error.toStdString();
        if (MemoryRise::kMeasurable) EXPECT_LT(rise.PeakMiB(), 32);
    }
    {
        const MemoryRise rise;
        QTemporaryDir dir;
        EXPECT_FALSE(DownloadFileSync(server.Url("doc"), dir.filePath("f.bin")));
        EXPECT_FALSE(QFile::exists(dir.filePath("f.bin")));
        if (MemoryRise::kMeasurable) EXPECT_LT(rise.PeakMiB(), 2 * kSyncFileMaxBytes / (1024 * 1024) + 32);
    }
}

TEST_F(HostileAnswerTest, TheWholeFileFetchStopsAtItsLimitWithoutWarnings) {
    server.SetResource("/f.bin", Endless(512LL * 1024 * 1024));
    QTemporaryDir dir;
    WarningLog warnings;
    EXPECT_FALSE(DownloadFileSync(server.Url("f.bin"), dir.filePath("f.bin")));
    EXPECT_FALSE(QFile::exists(dir.filePath("f.bin")));
    ExpectEachGetEndedBy("/f.bin", kSyncFileMaxBytes + kInFlight, 3);
    for (const QString& line : warnings.Lines()) ADD_FAILURE() << line.toStdString();
}

}  // namespace
