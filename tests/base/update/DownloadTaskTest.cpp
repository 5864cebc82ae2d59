#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "tests/support/TestHttpServer.h"
#include "tests/base/update/DownloadTestSupport.h"
#include "src/base/update/DownloadTask.h"

namespace {

constexpr int kWaitMs = 60000;
constexpr qint64 k8MiB = 8 * 1024 * 1024;

// Records what a task reports.
struct TaskProbe {
    explicit TaskProbe(DownloadTask& task) {
        QObject::connect(&task, &DownloadTask::sig_download_finish, &task, [this](QString) { ++finished; });
        QObject::connect(&task, &DownloadTask::sig_download_fail, &task, [this](QString text) {
            ++failed;
            failText = text;
        });
        QObject::connect(&task, &DownloadTask::sig_download_canceled, &task, [this]() { ++canceled; });
        QObject::connect(&task, &DownloadTask::sig_download_log, &task, [this](int level, QString text) {
            logs.push_back({level, text});
            if (onLog) onLog(level, text);
        });
        QObject::connect(&task, &DownloadTask::sig_download_process, &task,
                         [this](QString, uint64_t cur, uint64_t total) {
                             lastCur = cur;
                             lastTotal = total;
                         });
    }
    bool Ended() const { return finished + failed + canceled > 0; }
    bool Logged(const QString& text) const {
        for (const auto& entry : logs) {
            if (entry.second.contains(text)) return true;
        }
        return false;
    }

    int finished = 0;
    int failed = 0;
    int canceled = 0;
    QString failText;
    std::vector<std::pair<int, QString>> logs;
    std::function<void(int, const QString&)> onLog;
    uint64_t lastCur = 0;
    uint64_t lastTotal = 0;
};

void Begin(DownloadTask& task) {
    task.LoadLastDownload();
    QMetaObject::invokeMethod(&task, "StartDownload", Qt::QueuedConnection);
}

// Runs an event loop until the task ends or `ms` pass; true when it ended. The task takes each block
// as it comes, as the program's threads do: QTest::qWaitFor sleeps 10 ms between its turns, which
// paced a fast server at about one socket buffer a turn (20 MB/s).
bool RunUntilEnded(DownloadTask& task, const TaskProbe& probe, int ms) {
    QEventLoop loop;
    QObject::connect(&task, &DownloadTask::sig_download_finish, &loop, &QEventLoop::quit);
    QObject::connect(&task, &DownloadTask::sig_download_fail, &loop, &QEventLoop::quit);
    QObject::connect(&task, &DownloadTask::sig_download_canceled, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!probe.Ended()) loop.exec();
    return probe.Ended();
}

class DownloadTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(folder.isValid());
        target = folder.filePath("models/file.bin");
    }

    TestHttpResource Served(const QByteArray& body) {
        TestHttpResource resource;
        resource.body = body;
        resource.lastModified = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        return resource;
    }

    std::unique_ptr<DownloadTask> MakeTask(const std::string& md5, qint64 size, bool ranges) {
        auto task = std::make_unique<DownloadTask>(server.Url("file.bin").toStdString(), target.toStdString(),
                                                   md5, size, ranges);
        // The speed checks would split or restart requests at their own moments; tests that want
        // them call them or shorten them.
        task->SetHealthCheckTicks(0, 0);
        return task;
    }

    TestHttpServer server;
    QTemporaryDir folder;
    QString target;
};

TEST_F(DownloadTaskTest, RangedDownloadArrivesWholeAndRecordsItsEnd) {
    const QByteArray body = RandomBytes(k8MiB, 1);
    server.SetResource("/file.bin", Served(body));
    {
        auto task = MakeTask(Md5Of(body), k8MiB, true);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        QTest::qWait(50);
        EXPECT_EQ(probe.finished, 1);
        EXPECT_EQ(probe.failed, 0) << probe.failText.toStdString();
        EXPECT_EQ(probe.lastCur, static_cast<uint64_t>(k8MiB));
    }
    EXPECT_TRUE(ReadFileBytes(target) == body);
    EXPECT_FALSE(QFile::exists(target + ".tmp"));
    const auto gets = server.Requests("GET");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].range, QByteArray("bytes=0-8388607"));
    EXPECT_TRUE(gets[0].userAgent.startsWith("Pixelmend/"));

    QProcess python;
    python.start(
        "/usr/bin/python3",
        {"-c",
         "import json,sys; d=json.load(open(sys.argv[1])); print(d['start'], d['end'], d['exitsuccess'])",
         target + ".json"});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("8388608 8388608 True"));
}

TEST_F(DownloadTaskTest, StoppedDownloadIsContinuedWithARange) {
    const QByteArray body = RandomBytes(k8MiB, 2);
    TestHttpResource slow = Served(body);
    slow.chunkSize = 64 * 1024;
    slow.chunkDelayMs = 10;
    server.SetResource("/file.bin", slow);
    {
        auto task = MakeTask(Md5Of(body), k8MiB, true);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor(
            [&]() { return task->DownloadedBytes() >= static_cast<uint64_t>(k8MiB / 2); }, kWaitMs));
        task->Stop();
        EXPECT_EQ(probe.canceled, 1);
        EXPECT_EQ(probe.finished, 0);
    }
    const qint64 onDisk = QFileInfo(target + ".tmp").size();
    ASSERT_GT(onDisk, 0);
    ASSERT_LT(onDisk, k8MiB);
    EXPECT_FALSE(QFile::exists(target));

    server.SetResource("/file.bin", Served(body));
    server.ClearLog();
    {
        auto task = MakeTask(Md5Of(body), k8MiB, true);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        EXPECT_EQ(probe.finished, 1) << probe.failText.toStdString();
        EXPECT_TRUE(probe.Logged("Continue last download"));
    }
    const auto gets = server.Requests("GET");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].range, QStringLiteral("bytes=%1-8388607").arg(onDisk).toLatin1());
    EXPECT_TRUE(ReadFileBytes(target) == body);
}

TEST_F(DownloadTaskTest, WrongDigestGivesUpAfterFiveAttemptsAndKeepsTheOldFile) {
    const QByteArray body = RandomBytes(256 * 1024, 3);
    server.SetResource("/file.bin", Served(body));
    const QByteArray old = "a working model the new download must not destroy";
    ASSERT_TRUE(QDir().mkpath(folder.filePath("models")));
    ASSERT_TRUE(WriteFileBytes(target, old));
    const std::string wrong(32, 'a');
    auto task = MakeTask(wrong, body.size(), true);
    TaskProbe probe(*task);
    int oldFileChanged = 0;
    probe.onLog = [&](int, const QString&) {
        if (ReadFileBytes(target) != old) ++oldFileChanged;
    };
    Begin(*task);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
    EXPECT_EQ(probe.failed, 1);
    EXPECT_EQ(probe.finished, 0);
    EXPECT_EQ(server.Requests("GET").size(), 5u);
    EXPECT_TRUE(probe.Logged("Retry over 5 times, end download"));
    EXPECT_EQ(probe.failText, QStringLiteral("Download file check md5 failed, need: %1, download file: %2")
                                  .arg(QString::fromStdString(wrong), QString::fromStdString(Md5Of(body))));
    EXPECT_EQ(probe.lastCur, 0u);
    EXPECT_EQ(oldFileChanged, 0);
    task.reset();
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_FALSE(QFile::exists(target + ".tmp"));
    // Giving up leaves no record behind.
    EXPECT_FALSE(QFile::exists(target + ".json"));
}

TEST_F(DownloadTaskTest, DigestComparesIgnoringCase) {
    const QByteArray body = RandomBytes(100000, 4);
    server.SetResource("/file.bin", Served(body));
    auto task = MakeTask(QByteArray::fromStdString(Md5Of(body)).toUpper().toStdString(), body.size(), true);
    TaskProbe probe(*task);
    Begin(*task);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
    EXPECT_EQ(probe.finished, 1) << probe.failText.toStdString();
    EXPECT_TRUE(ReadFileBytes(target) == body);
}

TEST_F(DownloadTaskTest, NewerServerFileRestartsFresh) {
    const QByteArray body = RandomBytes(1024 * 1024, 5);
    TestHttpResource newer = Served(body);
    newer.lastModified = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    // A server that ignores "If-Range": the newer date on its ranged answer tells.
    newer.honourIfRange = false;
    server.SetResource("/file.bin", newer);
    // A record of an orderly stopped download of an older version of the file.
    ASSERT_TRUE(QDir().mkpath(folder.filePath("models")));
    const qint64 half = body.size() / 2;
    ASSERT_TRUE(WriteFileBytes(target + ".tmp", RandomBytes(half, 99)));
    const QString record =
        QStringLiteral(
            R"({"filedate":1700000000000,"path":"%1","crc":"%2","start":%3,"end":%4,"exitsuccess":true,)"
            R"("perids":[{"id":0,"start":0,"end":%5,"downloaded":%3}]})")
            .arg(target, QString::fromStdString(Md5Of(body)))
            .arg(half)
            .arg(body.size())
            .arg(body.size() - 1);
    ASSERT_TRUE(WriteFileBytes(target + ".json", record.toUtf8()));
    auto task = MakeTask(Md5Of(body), body.size(), true);
    TaskProbe probe(*task);
    Begin(*task);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
    EXPECT_TRUE(probe.Logged("Continue last download"));
    EXPECT_TRUE(probe.Logged("Errors occured: Tmp file is too old, need fresh download"));
    ASSERT_EQ(probe.finished, 1) << probe.failText.toStdString();
    EXPECT_TRUE(ReadFileBytes(target) == body);
    const auto gets = server.Requests("GET");
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].range, QStringLiteral("bytes=%1-%2").arg(half).arg(body.size() - 1).toLatin1());
    EXPECT_EQ(gets[1].range, QStringLiteral("bytes=0-%1").arg(body.size() - 1).toLatin1());
}

TEST_F(DownloadTaskTest, AnswersThatDoNotFitFailWithoutHanging) {
    const QByteArray body = RandomBytes(300000, 6);
    struct Case {
        const char* name;
        TestHttpResource resource;
        bool ranges;
        qint64 size;
        const char* failText;
        const char* otherFailText;  // a second acceptable text, or null
        qint64 kept = 0;            // bytes kept in the temporary for a later task
    };
    TestHttpResource unsatisfiable = Served(body);
    unsatisfiable.status = 416;
    unsatisfiable.body.clear();
    TestHttpResource wholeFile = Served(body);
    wholeFile.honourRanges = false;
    TestHttpResource cut = Served(body);
    cut.cutAfter = 1000;
    TestHttpResource tooLong = Served(body);
    TestHttpResource redirect = Served(body);
    redirect.status = 302;
    redirect.location = server.Url("elsewhere.bin").toLatin1();
    const Case cases[] = {
        {"416", unsatisfiable, true, body.size(), "Http error code: 416", nullptr},
        {"200 to a ranged request", wholeFile, true, body.size(),
         "Answer does not fit the request: status 200", nullptr},
        // Each attempt asks for the rest of what the last one brought; the five attempts' bytes stay.
        {"short body", cut, true, body.size(), "295000 body bytes missing", "RemoteHostClosedError", 5000},
        // Its "Content-Length" already says so: refused before the body is read.
        {"body longer than the file", tooLong, false, 1000,
         "Answer announces 300000 bytes, more than the 1000 the request can take", nullptr},
        {"redirect", redirect, true, body.size(), "Http error code: 302", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetResource("/file.bin", c.resource);
        server.ClearLog();
        auto task = MakeTask(Md5Of(body.left(c.size)), c.size, c.ranges);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        EXPECT_EQ(probe.failed, 1);
        EXPECT_EQ(probe.finished, 0);
        EXPECT_TRUE(probe.failText.contains(c.failText) ||
                    (c.otherFailText && probe.failText.contains(c.otherFailText)))
            << probe.failText.toStdString();
        // One request per attempt; Qt itself sends a request again once when the server closed
        // the connection early.
        EXPECT_GE(server.Requests("GET", "/file.bin").size(), 5u);
        EXPECT_LE(server.Requests("GET", "/file.bin").size(), 10u);
        EXPECT_TRUE(server.Requests("GET", "/elsewhere.bin").empty());
        task.reset();
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(QFile::exists(target + ".tmp"), c.kept > 0);
        if (c.kept > 0) {
            EXPECT_TRUE(ReadFileBytes(target + ".tmp") == body.left(c.kept));
            const auto gets = server.Requests("GET", "/file.bin");
            for (size_t i = 0; i < gets.size(); ++i)
                EXPECT_EQ(gets[i].range, QStringLiteral("bytes=%1-299999").arg(i * 1000).toLatin1());
            QFile::remove(target + ".tmp");
            QFile::remove(target + ".json");
        }
    }
}

TEST_F(DownloadTaskTest, CompleteRecordFinishesWithoutRequestOnlyWithRanges) {
    const QByteArray body = RandomBytes(512 * 1024, 7);
    server.SetResource("/file.bin", Served(body));
    {
        auto task = MakeTask(Md5Of(body), body.size(), true);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        ASSERT_EQ(probe.finished, 1);
    }
    server.ClearLog();
    {
        auto task = MakeTask(Md5Of(body), body.size(), true);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        EXPECT_EQ(probe.finished, 1);
        EXPECT_TRUE(probe.Logged(QStringLiteral("File %1 is already downloaded").arg(target)));
        EXPECT_EQ(probe.lastCur, static_cast<uint64_t>(body.size()));
        EXPECT_TRUE(server.Requests().empty());
    }
    {
        // The same record, but the server no longer takes ranges: the file comes again from byte 0.
        auto task = MakeTask(Md5Of(body), body.size(), false);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        EXPECT_EQ(probe.finished, 1);
        const auto gets = server.Requests("GET");
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_TRUE(gets[0].range.isEmpty());
    }
    EXPECT_TRUE(ReadFileBytes(target) == body);
}

TEST_F(DownloadTaskTest, ChangedTargetIsDownloadedAgainDespiteACompleteRecord) {
    const QByteArray body = RandomBytes(200000, 8);
    server.SetResource("/file.bin", Served(body));
    {
        auto task = MakeTask(Md5Of(body), body.size(), true);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        ASSERT_EQ(probe.finished, 1);
    }
    QByteArray damaged = body;
    damaged[1000] = static_cast<char>(damaged[1000] ^ 0x55);
    ASSERT_TRUE(WriteFileBytes(target, damaged));
    server.ClearLog();
    auto task = MakeTask(Md5Of(body), body.size(), true);
    TaskProbe probe(*task);
    Begin(*task);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
    EXPECT_EQ(probe.finished, 1);
    EXPECT_EQ(server.Requests("GET").size(), 1u);
    EXPECT_TRUE(ReadFileBytes(target) == body);
}

TEST_F(DownloadTaskTest, MissingDigestIsRefusedBeforeAnyRequest) {
    const QByteArray body = RandomBytes(1000, 9);
    server.SetResource("/file.bin", Served(body));
    // Empty, too short, and of the right length with a character that is not hexadecimal.
    for (const char* digest : {"", "1234", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaag"}) {
        SCOPED_TRACE(digest);
        auto task = MakeTask(digest, body.size(), true);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        EXPECT_EQ(probe.failed, 1);
        EXPECT_EQ(probe.failText, QStringLiteral("No checksum for %1, download refused").arg(target));
        task.reset();
        EXPECT_FALSE(QFile::exists(target + ".json"));
    }
    EXPECT_TRUE(server.Requests().empty());
}

// Starts a download that stays slow and waits until its first bytes are written.
void StartSlow(TestHttpServer& server, DownloadTask& task, const QByteArray& body) {
    TestHttpResource slow;
    slow.body = body;
    slow.chunkSize = 16 * 1024;
    slow.chunkDelayMs = 100;
    server.SetResource("/file.bin", slow);
    Begin(task);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return task.DownloadedBytes() > 0; }, kWaitMs));
}

TEST_F(DownloadTaskTest, SlowDownloadIsCutInHalfOnlyWithEnoughMissing) {
    {
        const QByteArray body = RandomBytes(k8MiB, 10);
        auto task = MakeTask(Md5Of(body), k8MiB, true);
        StartSlow(server, *task, body);
        const uint64_t downloaded = task->Perids()[0].downloaded;
        const uint64_t missing = k8MiB - downloaded;
        const uint64_t cut = downloaded + missing / 2;
        server.ClearLog();
        task->TestDownloadHealth(1000.0);
        ASSERT_EQ(task->Perids().size(), 2u);
        EXPECT_EQ(task->Perids()[0].end, cut);
        EXPECT_EQ(task->Perids()[1].start, cut + 1);
        EXPECT_EQ(task->Perids()[1].end, static_cast<uint64_t>(k8MiB - 1));
        ASSERT_TRUE(QTest::qWaitFor([&]() { return server.Requests("GET").size() >= 2; }, kWaitMs));
        std::vector<QByteArray> ranges;
        for (const auto& request : server.Requests("GET")) ranges.push_back(request.range);
        std::sort(ranges.begin(), ranges.end());
        const std::vector<QByteArray> expected = {
            QStringLiteral("bytes=%1-%2").arg(cut + 1).arg(k8MiB - 1).toLatin1(),
            QStringLiteral("bytes=%1-%2").arg(downloaded).arg(cut).toLatin1()};
        std::vector<QByteArray> sortedExpected = expected;
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(ranges, sortedExpected);
        task->Stop();
    }
    {
        const QByteArray body = RandomBytes(4 * 1024 * 1024, 11);
        auto task = MakeTask(Md5Of(body), body.size(), true);
        TaskProbe probe(*task);
        StartSlow(server, *task, body);
        server.ClearLog();
        task->TestDownloadHealth(1000.0);
        EXPECT_EQ(task->Perids().size(), 1u);
        EXPECT_TRUE(probe.Logged("Perid left download size is less than 5MB, do not cut it"));
        task->Stop();
    }
    {
        // Without range support nothing is cut or asked again.
        const QByteArray body = RandomBytes(k8MiB, 12);
        auto task = MakeTask(Md5Of(body), k8MiB, false);
        StartSlow(server, *task, body);
        server.ClearLog();
        task->TestDownloadHealth(1000.0);
        task->TestEveryPeridHealth(1.0e9);
        EXPECT_EQ(task->Perids().size(), 1u);
        QTest::qWait(200);
        EXPECT_TRUE(server.Requests("GET").empty());
        task->Stop();
    }
}

TEST_F(DownloadTaskTest, TimerSplitsASlowDownloadThatStillArrivesWhole) {
    const QByteArray body = RandomBytes(k8MiB, 13);
    TestHttpResource slow = Served(body);
    slow.chunkSize = 32 * 1024;
    slow.chunkDelayMs = 10;
    server.SetResource("/file.bin", slow);
    auto task = std::make_unique<DownloadTask>(server.Url("file.bin").toStdString(), target.toStdString(),
                                               Md5Of(body), k8MiB, true);
    task->SetTickInterval(100);
    task->SetHealthCheckTicks(6, 0);
    TaskProbe probe(*task);
    Begin(*task);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
    EXPECT_EQ(probe.finished, 1) << probe.failText.toStdString();
    EXPECT_TRUE(probe.Logged("Cut download perid 0 to 8388607 into two"));
    EXPECT_GE(task->Perids().size(), 2u);
    EXPECT_GE(server.Requests("GET").size(), 3u);
    EXPECT_TRUE(ReadFileBytes(target) == body);
}

// A server that sends a byte now and then keeps Qt's transfer time-out from ever firing; the
// lowest rate over the per-period window catches it. With ranges a stalled period is asked again
// twice, then the attempt fails; without ranges the attempt fails at once. Five attempts in all.
TEST_F(DownloadTaskTest, AStalledPeriodIsRestartedThenFailsTheAttempt) {
    const QByteArray body = RandomBytes(64 * 1024, 14);
    TestHttpResource trickle = Served(body);
    trickle.chunkSize = 1;
    trickle.chunkDelayMs = 100;
    server.SetResource("/file.bin", trickle);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    const QByteArray old = "the model in use";
    ASSERT_TRUE(WriteFileBytes(target, old));
    struct Case {
        bool ranges;
        size_t requests;
    };
    for (const Case c : {Case{true, 15u}, Case{false, 5u}}) {
        SCOPED_TRACE(c.ranges ? "ranges" : "no ranges");
        server.ClearLog();
        auto task = MakeTask(Md5Of(body), body.size(), c.ranges);
        // A 250 ms window instead of 20 s; the lowest rate stays the program's.
        task->SetTickInterval(50);
        task->SetHealthCheckTicks(0, 5);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        EXPECT_EQ(probe.finished, 0);
        EXPECT_EQ(probe.failed, 1);
        EXPECT_TRUE(probe.failText.contains("Perid 0 to 65535 stalled")) << probe.failText.toStdString();
        EXPECT_EQ(probe.Logged("Restart perid 0 to 65535 because it stalled"), c.ranges);
        EXPECT_EQ(server.Requests("GET", "/file.bin").size(), c.requests);
        task.reset();
        EXPECT_EQ(ReadFileBytes(target), old);
        EXPECT_FALSE(QFile::exists(target + ".tmp"));
    }
}

// The side record is rewritten atomically (two fsyncs and a rename each time): at the start, when
// a period completes and every few MiB or seconds, not for each block. Counted by the system's own
// notice of each rename onto the record's name.
TEST_F(DownloadTaskTest, TheSideRecordIsWrittenNowAndThenNotPerBlock) {
    const QByteArray body = RandomBytes(3 * 1024 * 1024, 15);
    TestHttpResource blocks = Served(body);
    blocks.chunkSize = 16 * 1024;
    blocks.chunkDelayMs = 1;
    server.SetResource("/file.bin", blocks);
    const QString folderPath = QFileInfo(target).path();
    ASSERT_TRUE(QDir().mkpath(folderPath));
    QElapsedTimer clock;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Both halves of each rename: the system merges a notice into an identical one just before it.
    ASSERT_GE(::inotify_add_watch(watch, folderPath.toLocal8Bit().constData(), IN_MOVED_FROM | IN_MOVED_TO),
              0);
    {
        auto task = MakeTask(Md5Of(body), body.size(), true);
        TaskProbe probe(*task);
        // A running event loop takes each block as it comes, as the program's threads do
        // (QTest::qWaitFor sleeps between its turns and so gathers blocks).
        QEventLoop loop;
        QObject::connect(task.get(), &DownloadTask::sig_download_finish, &loop, &QEventLoop::quit);
        QObject::connect(task.get(), &DownloadTask::sig_download_fail, &loop, &QEventLoop::quit);
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        clock.start();
        Begin(*task);
        loop.exec();
        EXPECT_EQ(probe.finished, 1) << probe.failText.toStdString();
    }
    const qint64 elapsed = clock.elapsed();
    int records = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof(buffer))) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if ((event->mask & IN_MOVED_TO) && event->len > 0 && QByteArray(event->name) == "file.bin.json")
                ++records;
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_TRUE(ReadFileBytes(target) == body);
    // The start, the completed period and the task's end, and one for each whole record interval
    // the download took (a loaded machine may be slow); the 3 MiB never fill a record's bytes.
    EXPECT_GE(records, 2);
    EXPECT_LE(records, 3 + elapsed / DownloadTask::kSideRecordMs) << elapsed << " ms";
}

// A fast server of a large file must not fill memory: the body is taken in bounded blocks as it
// comes. 256 MiB (an 8 MiB block repeated) of unknown size each time, without "Content-Length" and
// as endless small chunks. The process's resident memory may rise by a few MiB for Qt's buffers
// and the block in hand, never by the body.
TEST_F(DownloadTaskTest, MemoryStaysBoundedWhateverTheServerSends) {
    constexpr qint64 kBlock = 8LL * 1024 * 1024;
    constexpr qint64 kTotal = 32 * kBlock;
    constexpr long kMaxRiseMiB = 64;
    const QByteArray block = RandomBytes(kBlock, 18);
    QCryptographicHash whole(QCryptographicHash::Md5);
    for (qint64 i = 0; i < kTotal / kBlock; ++i) whole.addData(block);
    const std::string md5 = whole.result().toHex().toStdString();
    struct Case {
        const char* name;
        bool chunked;
        qint64 announcedChunk;
    };
    for (const Case& c : {Case{"no length", false, -1}, Case{"many chunks", true, -1}}) {
        SCOPED_TRACE(c.name);
        TestHttpResource fast;
        fast.body = block;
        fast.endless = true;
        fast.repeatUntil = kTotal;
        fast.chunkSize = 256 * 1024;
        fast.chunked = c.chunked;
        fast.announcedChunk = c.announcedChunk;
        fast.acceptRanges.clear();
        server.SetResource("/file.bin", fast);
        QFile::remove(target);
        long peak = 0;
        {
            auto task = MakeTask(md5, 0, false);
            TaskProbe probe(*task);
            const MemoryRise rise;
            Begin(*task);
            ASSERT_TRUE(RunUntilEnded(*task, probe, 120000));
            peak = rise.PeakMiB();
            EXPECT_EQ(probe.finished, 1) << probe.failText.toStdString();
        }
        if (MemoryRise::kMeasurable)
            EXPECT_LT(peak, kMaxRiseMiB) << "MiB more memory while receiving " << kTotal / (1024 * 1024) << " MiB";
        EXPECT_EQ(QFileInfo(target).size(), kTotal);
    }
}

// A chunked flood: one chunk said to be 512 MiB and sent as fast as the server can, and chunks
// without end. The reader keeps a bounded buffer and reads the socket only as blocks are written,
// so memory stays within a few MiB whatever the chunk announced; each attempt ends when the body
// passes the largest size of an unknown download.
TEST_F(DownloadTaskTest, AChunkedFloodCannotGrowTheDownloadersMemory) {
    constexpr long kMaxRiseMiB = 32;
    constexpr qint64 kLimit = 32LL * 1024 * 1024;
    struct Case {
        const char* name;
        qint64 announcedChunk;
    };
    for (const Case& c : {Case{"one huge chunk", 512LL * 1024 * 1024}, Case{"endless chunks", -1}}) {
        SCOPED_TRACE(c.name);
        TestHttpResource flood;
        flood.body = RandomBytes(1024 * 1024, 19);
        flood.endless = true;
        flood.chunkSize = c.announcedChunk < 0 ? 256 * 1024 : 1024 * 1024;
        flood.cutAfter = c.announcedChunk < 0 ? -1 : c.announcedChunk;
        flood.chunked = true;
        flood.announcedChunk = c.announcedChunk;
        flood.acceptRanges.clear();
        server.SetResource("/file.bin", flood);
        server.ClearLog();
        long peak = 0;
        {
            auto task = MakeTask(Md5Of("anything"), 0, false);
            task->SetMaxUnknownSize(kLimit);
            TaskProbe probe(*task);
            const MemoryRise rise;
            Begin(*task);
            ASSERT_TRUE(RunUntilEnded(*task, probe, 120000));
            peak = rise.PeakMiB();
            EXPECT_EQ(probe.failed, 1);
            EXPECT_TRUE(probe.failText.contains("Answer larger than")) << probe.failText.toStdString();
        }
        if (MemoryRise::kMeasurable) EXPECT_LT(peak, kMaxRiseMiB) << "MiB more memory against " << c.name;
        EXPECT_FALSE(QFile::exists(target));
    }
}

// Malformed answers fail each attempt with what was wrong and leave the file in use as it was.
TEST_F(DownloadTaskTest, MalformedAnswersFailWithTheirReasonAndKeepTheOldFile) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    const QByteArray old = "the model in use";
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray raw;
        const char* failText;
    };
    const Case cases[] = {
        {"bad chunk size", chunked + "-5\r\nabcde\r\n0\r\n\r\n", "invalid chunk size"},
        {"closed inside a chunk", chunked + "10\r\nabcde", "Connection closed inside the chunked body"},
        {"overlong header line", "HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(100000, 'a') + "\r\n\r\n",
         "a line longer than"},
        {"line without CRLF", "HTTP/1.1 200 OK\nContent-Length: 5\n\nabcde", "without CRLF"},
        {"body longer than announced", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcdefghij",
         "more bytes than its framing announced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(target, old));
        TestHttpResource resource;
        resource.raw = c.raw;
        server.SetResource("/file.bin", resource);
        auto task = MakeTask(Md5Of("abcde"), 5, false);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        EXPECT_EQ(probe.failed, 1);
        EXPECT_TRUE(probe.failText.contains(c.failText)) << probe.failText.toStdString();
        task.reset();
        EXPECT_EQ(ReadFileBytes(target), old);
        EXPECT_FALSE(QFile::exists(target + ".tmp"));
    }
}

// A server that keeps a download alive with a byte now and then, or with a head that never ends:
// the periodic split restarts every request before the per-period check judges it, and Qt's
// transfer time-out never fires. The whole download's window, which no restart resets, ends it at
// once (no further attempts); with ranges the bytes that arrived stay recorded, and a later task
// continues from them. The program's checks, twenty times faster.
TEST_F(DownloadTaskTest, ADownloadBelowTheLowestRateEndsAndKeepsItsBytesForLater) {
    const QByteArray body = RandomBytes(64 * 1024, 16);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    const QByteArray old = "the model in use";
    struct Case {
        const char* name;
        bool ranges;
        bool endlessHead;
        bool keeps;
    };
    for (const Case& c : {Case{"trickle with ranges", true, false, true},
                          Case{"trickle without ranges", false, false, false},
                          Case{"endless head", true, true, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(target, old));
        TestHttpResource slow = Served(body);
        if (c.endlessHead) {
            slow.endlessHeadByteMs = 20;
        } else {
            slow.chunkSize = 1;
            slow.chunkDelayMs = 20;
        }
        server.SetResource("/file.bin", slow);
        server.ClearLog();
        {
            auto task = MakeTask(Md5Of(body), body.size(), c.ranges);
            task->SetTickInterval(50);
            task->SetHealthCheckTicks(DownloadTask::kDefaultSplitCheckTicks, DownloadTask::kDefaultPeridCheckTicks);
            task->SetTransferTimeout(600000);
            task->SetDownloadRateWindow(1500);
            TaskProbe probe(*task);
            Begin(*task);
            ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, 30000)) << "still running";
            EXPECT_EQ(probe.finished, 0);
            EXPECT_EQ(probe.failed, 1);
            EXPECT_TRUE(probe.failText.contains("too slow")) << probe.failText.toStdString();
        }
        EXPECT_EQ(ReadFileBytes(target), old);
        EXPECT_EQ(QFile::exists(target + ".tmp"), c.keeps);
        if (!c.keeps) continue;
        const QByteArray kept = ReadFileBytes(target + ".tmp");
        ASSERT_GT(kept.size(), 0);
        QProcess python;
        python.start("/usr/bin/python3", {"-c",
                                          "import json,sys; d=json.load(open(sys.argv[1])); "
                                          "print(d['start'], d['exitsuccess'])",
                                          target + ".json"});
        ASSERT_TRUE(python.waitForFinished(30000));
        const QList<QByteArray> record = python.readAllStandardOutput().trimmed().split(' ');
        ASSERT_EQ(record.size(), 2);
        const qint64 recorded = record[0].toLongLong();
        EXPECT_EQ(record[1], "True");
        ASSERT_GT(recorded, 0);
        EXPECT_EQ(kept.left(recorded), body.left(recorded));

        // A later task on a good server asks only for the rest.
        server.SetResource("/file.bin", Served(body));
        server.ClearLog();
        auto task = MakeTask(Md5Of(body), body.size(), true);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        EXPECT_EQ(probe.finished, 1) << probe.failText.toStdString();
        const auto gets = server.Requests("GET");
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(gets[0].range, QByteArray("bytes=") + QByteArray::number(recorded) + "-65535");
        task.reset();
        EXPECT_TRUE(ReadFileBytes(target) == body);
    }
}

// A pipe (or a link to one) planted under the side record's name must not hold the task in its
// open for ever, and is not continued from: the download starts fresh and arrives whole.
TEST_F(DownloadTaskTest, ARecordThatIsNoRegularFileIsNeitherWaitedForNorFollowed) {
    const QByteArray body = RandomBytes(100000, 17);
    server.SetResource("/file.bin", Served(body));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    const QString pipe = folder.filePath("planted.fifo");
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "link to a pipe" : "pipe");
        QFile::remove(target + ".json");
        if (link) {
            ASSERT_TRUE(QFile::link(pipe, target + ".json"));
        } else {
            ASSERT_EQ(::mkfifo((target + ".json").toLocal8Bit().constData(), 0600), 0);
        }
        ASSERT_TRUE(WriteFileBytes(target + ".tmp", body.left(1000)));
        auto task = MakeTask(Md5Of(body), body.size(), true);
        std::promise<void> loaded;
        std::future<void> done = loaded.get_future();
        std::thread reader([&]() {
            task->LoadLastDownload();
            loaded.set_value();
        });
        const bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!returned) {
            // Releases the reader: a writer that comes and goes gives it an empty record.
            const int writer = ::open(pipe.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
            const int planted = ::open((target + ".json").toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            if (planted >= 0) ::close(planted);
        }
        reader.join();
        EXPECT_TRUE(returned) << "LoadLastDownload waited on a pipe";
        TaskProbe probe(*task);
        QMetaObject::invokeMethod(task.get(), "StartDownload", Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        EXPECT_EQ(probe.finished, 1) << probe.failText.toStdString();
        task.reset();
        EXPECT_TRUE(ReadFileBytes(target) == body);
    }
}

// The record of an orderly stopped download of `size` bytes that holds its first `have` bytes.
QByteArray ResumeRecord(const QString& target, const std::string& md5, qint64 have, qint64 size) {
    return QStringLiteral(
               R"({"filedate":1700000000000,"path":"%1","crc":"%2","start":%3,"end":%4,"exitsuccess":true,)"
               R"("perids":[{"id":0,"start":0,"end":%5,"downloaded":%3}]})")
        .arg(target, QString::fromStdString(md5))
        .arg(have)
        .arg(size)
        .arg(size - 1)
        .toUtf8();
}

// Waits until the server saw the end of every connection, so its byte counts are final.
bool AllClosed(const TestHttpServer& server) {
    return QTest::qWaitFor(
        [&]() {
            for (const auto& request : server.Requests())
                if (request.closedMsecs < 0) return false;
            return true;
        },
        kWaitMs);
}

// Two downloads of one file into one folder (two requests for one model, or the command line and
// the window sharing a model folder) would share "<target>.tmp": the lock beside the target lets
// one run, and the other is refused at once, before any request, touching nothing. A lock another
// process holds refuses the same way; one left by a killed process is taken over.
TEST_F(DownloadTaskTest, TwoDownloadsOfOneTargetNeverShareATemporary) {
    const QByteArray body = RandomBytes(2 * 1024 * 1024, 30);
    TestHttpResource slow = Served(body);
    slow.chunkSize = 64 * 1024;
    slow.chunkDelayMs = 20;
    server.SetResource("/file.bin", slow);
    const QString busy = QStringLiteral("Another download of %1 is running").arg(target);
    {
        auto first = MakeTask(Md5Of(body), body.size(), true);
        auto second = MakeTask(Md5Of(body), body.size(), true);
        TaskProbe one(*first);
        TaskProbe two(*second);
        Begin(*first);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return first->DownloadedBytes() > 0; }, kWaitMs));
        Begin(*second);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return one.Ended() && two.Ended(); }, kWaitMs));
        EXPECT_EQ(one.finished, 1) << one.failText.toStdString();
        EXPECT_EQ(two.finished, 0);
        EXPECT_EQ(two.failed, 1);
        EXPECT_EQ(two.failText, busy);
        EXPECT_EQ(server.Requests("GET").size(), 1u);
    }
    EXPECT_TRUE(ReadFileBytes(target) == body);
    EXPECT_FALSE(QFile::exists(target + ".tmp"));
    EXPECT_FALSE(QFile::exists(target + ".lock"));

    // Another program holds the lock: refused, and the model in use stays.
    const QByteArray old = "the model in use";
    ASSERT_TRUE(WriteFileBytes(target, old));
    server.SetResource("/file.bin", Served(body));
    server.ClearLog();
    {
        QLockFile other(target + ".lock");
        other.setStaleLockTime(0);
        ASSERT_TRUE(other.tryLock(0));
        auto task = MakeTask(Md5Of(body), body.size(), true);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        EXPECT_EQ(probe.failed, 1);
        EXPECT_EQ(probe.failText, busy);
        EXPECT_TRUE(server.Requests().empty());
        task.reset();
        EXPECT_EQ(ReadFileBytes(target), old);
        EXPECT_FALSE(QFile::exists(target + ".tmp"));
    }

    // A program killed while it held the lock.
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile lock(target + ".lock");
        lock.setStaleLockTime(0);
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFile::exists(target + ".lock"));
    {
        auto task = MakeTask(Md5Of(body), body.size(), true);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        EXPECT_EQ(probe.finished, 1) << probe.failText.toStdString();
    }
    EXPECT_TRUE(ReadFileBytes(target) == body);
    EXPECT_FALSE(QFile::exists(target + ".lock"));
}

// A resumed download continues "<target>.tmp" only when it is a regular file of this user with a
// single name: a symbolic link planted there, or a second name of a file elsewhere, is replaced and
// the download starts from the first byte; the file it led to stays as it was.
TEST_F(DownloadTaskTest, ALinkPlantedAtTheTemporaryIsNeverWrittenThrough) {
    const QByteArray body = RandomBytes(1024 * 1024, 31);
    server.SetResource("/file.bin", Served(body));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    const qint64 half = body.size() / 2;
    const QString victim = folder.filePath("victim.bin");
    const QByteArray victimBytes = RandomBytes(half, 32);
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        QFile::remove(target);
        QFile::remove(target + ".tmp");
        QFile::remove(victim);
        ASSERT_TRUE(WriteFileBytes(victim, victimBytes));
        if (hard) {
            ASSERT_EQ(::link(victim.toLocal8Bit().constData(), (target + ".tmp").toLocal8Bit().constData()),
                      0);
        } else {
            ASSERT_TRUE(QFile::link(victim, target + ".tmp"));
        }
        ASSERT_TRUE(WriteFileBytes(target + ".json", ResumeRecord(target, Md5Of(body), half, body.size())));
        server.ClearLog();
        {
            auto task = MakeTask(Md5Of(body), body.size(), true);
            TaskProbe probe(*task);
            Begin(*task);
            ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
            EXPECT_EQ(probe.finished, 1) << probe.failText.toStdString();
            EXPECT_TRUE(probe.Logged("not continued")) << "no word of the refused temporary";
        }
        EXPECT_EQ(ReadFileBytes(victim), victimBytes);
        struct stat info {};
        ASSERT_EQ(::stat(victim.toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_nlink, 1u);
        EXPECT_FALSE(QFileInfo(target).isSymLink());
        EXPECT_TRUE(ReadFileBytes(target) == body);
        const auto gets = server.Requests("GET");
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(gets[0].range, QStringLiteral("bytes=0-%1").arg(body.size() - 1).toLatin1());
    }
}

// A connection that ends inside the body keeps what came. With ranges the same task asks only for
// the rest, naming the version it holds ("If-Range": the first answer's ETag, else its
// "Last-Modified" date); without ranges it starts again from the first byte. Counted by the bytes
// the server sent.
TEST_F(DownloadTaskTest, AConnectionDroppedAt99PercentFetchesOnlyTheRest) {
    const QByteArray body = RandomBytes(4 * 1024 * 1024, 33);
    const qint64 cut = body.size() * 99 / 100;
    const QByteArray last = QByteArray::number(body.size() - 1);
    struct Case {
        const char* name;
        QByteArray etag;
        bool ranges;
        QByteArray ifRange;
    };
    const Case cases[] = {
        {"ETag", "\"v1\"", true, "\"v1\""},
        {"Last-Modified", "", true, "Tue, 14 Nov 2023 22:13:20 GMT"},
        {"no ranges", "\"v1\"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        TestHttpResource whole = Served(body);
        whole.etag = c.etag;
        TestHttpResource closing = whole;
        closing.cutAfter = cut;
        server.SetResourceSequence("/file.bin", {closing, whole});
        server.ClearLog();
        {
            auto task = MakeTask(Md5Of(body), body.size(), c.ranges);
            TaskProbe probe(*task);
            Begin(*task);
            ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
            EXPECT_EQ(probe.finished, 1) << probe.failText.toStdString();
        }
        EXPECT_TRUE(ReadFileBytes(target) == body);
        EXPECT_FALSE(QFile::exists(target + ".tmp"));
        ASSERT_TRUE(AllClosed(server));
        const auto gets = server.Requests("GET");
        ASSERT_EQ(gets.size(), 2u);
        EXPECT_EQ(gets[0].bodyBytesSent, cut);
        EXPECT_TRUE(gets[0].ifRange.isEmpty());
        if (c.ranges) {
            EXPECT_EQ(gets[0].range, "bytes=0-" + last);
            EXPECT_EQ(gets[1].range, QByteArray::number(cut).prepend("bytes=") + "-" + last);
            EXPECT_EQ(gets[1].ifRange, c.ifRange);
            EXPECT_EQ(gets[1].bodyBytesSent, body.size() - cut);
        } else {
            EXPECT_TRUE(gets[1].range.isEmpty());
            EXPECT_EQ(gets[1].bodyBytesSent, body.size());
        }
    }
}

// The file changed on the server between the dropped answer and the resume: the kept bytes belong
// to another version, so the download starts again from the first byte, whether the server says so
// by ignoring the range ("If-Range" honoured) or by a new ETag on its ranged answer.
TEST_F(DownloadTaskTest, AChangedValidatorStartsTheDownloadAgain) {
    const QByteArray before = RandomBytes(1024 * 1024, 34);
    const QByteArray after = RandomBytes(1024 * 1024, 35);
    const qint64 cut = before.size() * 99 / 100;
    const QByteArray last = QByteArray::number(after.size() - 1);
    for (const bool honoured : {true, false}) {
        SCOPED_TRACE(honoured ? "If-Range honoured" : "If-Range ignored");
        QFile::remove(target);
        TestHttpResource closing = Served(before);
        closing.etag = "\"v1\"";
        closing.cutAfter = cut;
        TestHttpResource changed = Served(after);
        changed.etag = "\"v2\"";
        changed.honourIfRange = honoured;
        server.SetResourceSequence("/file.bin", {closing, changed});
        server.ClearLog();
        {
            auto task = MakeTask(Md5Of(after), after.size(), true);
            TaskProbe probe(*task);
            Begin(*task);
            ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
            EXPECT_EQ(probe.finished, 1) << probe.failText.toStdString();
            EXPECT_TRUE(probe.Logged("changed on the server"));
        }
        EXPECT_TRUE(ReadFileBytes(target) == after);
        const auto gets = server.Requests("GET");
        ASSERT_EQ(gets.size(), 3u);
        EXPECT_EQ(gets[1].range, QByteArray::number(cut).prepend("bytes=") + "-" + last);
        EXPECT_EQ(gets[1].ifRange, "\"v1\"");
        EXPECT_EQ(gets[2].range, "bytes=0-" + last);
        EXPECT_TRUE(gets[2].ifRange.isEmpty());
    }
}

// An answer of unknown size larger than the limit, sent or announced, is no passing fault: one
// attempt, with its reason, and nothing kept.
TEST_F(DownloadTaskTest, AnUnknownSizeAnswerPastTheLimitFailsAtOnce) {
    constexpr qint64 kLimit = 1024 * 1024;
    TestHttpResource endless;
    endless.body = RandomBytes(64 * 1024, 36);
    endless.endless = true;
    endless.cutAfter = 64 * kLimit;
    endless.acceptRanges.clear();
    TestHttpResource announced;
    announced.body = RandomBytes(2 * kLimit, 37);
    announced.acceptRanges.clear();
    struct Case {
        const char* name;
        TestHttpResource resource;
        const char* failText;
    };
    const Case cases[] = {
        {"sent", endless, "Answer larger than 1048576 bytes"},
        {"announced", announced,
         "Answer announces 2097152 bytes, more than the 1048576 the request can take"},
    };
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    const QByteArray old = "the model in use";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(target, old));
        server.SetResource("/file.bin", c.resource);
        server.ClearLog();
        auto task = MakeTask(Md5Of("anything"), 0, false);
        task->SetMaxUnknownSize(kLimit);
        TaskProbe probe(*task);
        Begin(*task);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        EXPECT_EQ(probe.failed, 1);
        EXPECT_TRUE(probe.failText.contains(c.failText)) << probe.failText.toStdString();
        EXPECT_FALSE(probe.Logged("try again"));
        QTest::qWait(100);  // a further attempt would have asked by now
        EXPECT_EQ(server.Requests("GET").size(), 1u);
        task.reset();
        EXPECT_EQ(ReadFileBytes(target), old);
        EXPECT_FALSE(QFile::exists(target + ".tmp"));
        EXPECT_FALSE(QFile::exists(target + ".json"));
    }
}

// Closing the program during a download: a temporary that can be continued stays with its record;
// one that cannot (unknown size, or a server without ranges) goes, instead of lying there for good.
TEST_F(DownloadTaskTest, ClosingADownloadThatCannotResumeRemovesItsTemporary) {
    const QByteArray body = RandomBytes(1024 * 1024, 38);
    struct Case {
        const char* name;
        qint64 size;
        bool ranges;
        bool kept;
    };
    for (const Case& c : {Case{"unknown size", 0, false, false}, Case{"no ranges", body.size(), false, false},
                          Case{"ranges", body.size(), true, true}}) {
        SCOPED_TRACE(c.name);
        auto task = MakeTask(Md5Of(body), c.size, c.ranges);
        StartSlow(server, *task, body);
        task.reset();
        EXPECT_EQ(QFile::exists(target + ".tmp"), c.kept);
        EXPECT_EQ(QFile::exists(target + ".json"), c.kept);
        EXPECT_FALSE(QFile::exists(target + ".lock"));
        QFile::remove(target + ".tmp");
        QFile::remove(target + ".json");
    }
}

TEST(DownloadTaskRules, PeridRestartConditions) {
    struct Case {
        uint64_t realSpeed, avgSpeed, windowSpeed;
        double total;
        bool restart;
        const char* reason;
    };
    const char* a = "perid avg speed is less than 25% of total avg speed";
    const char* b =
        "perid avg speed is less than 50% of perid avg speed in last 20 seconds and perid avg speed in last "
        "20 "
        "seconds is less than 200 kb/s";
    const Case cases[] = {
        {100, 10, 0, 100.0, true, a},      // 25 > 10
        {100, 25, 0, 100.0, false, ""},    // 25 is not more than 25
        {1024, 10, 0, 100.0, false, ""},   // a fast second keeps it
        {100, 40, 100, 100.0, true, b},    // 40 < 50 and 100 < 200
        {100, 40, 80, 100.0, false, ""},   // 40 is not below 40
        {100, 40, 200, 100.0, false, ""},  // window too fast
        {1023, 0, 1, 0.0, false, ""},      // 0 < 0 is false; 0 < 1/2 = 0 is false
    };
    for (const Case& c : cases) {
        QString reason;
        EXPECT_EQ(DownloadTask::PeridNeedsRestart(c.realSpeed, c.avgSpeed, c.windowSpeed, c.total, &reason),
                  c.restart)
            << c.realSpeed << " " << c.avgSpeed << " " << c.windowSpeed << " " << c.total;
        if (c.restart) {
            EXPECT_EQ(reason, QString::fromLatin1(c.reason));
        }
    }
}

TEST(DownloadTaskRules, SpeedText) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0Bytes/s"},    {1023.9, "1023Bytes/s"},    {1024.0, "1KB/s"},  {1048575.0, "1023KB/s"},
        {1048576.0, "1MB/s"}, {5.5 * 1048576.0, "5MB/s"}, {-3.0, "0Bytes/s"},
    };
    for (const auto& [speed, text] : cases)
        EXPECT_EQ(DownloadTask::SpeedText(speed), QString::fromLatin1(text)) << speed;
}

TEST(DownloadTaskRules, IsAQtObjectAndASerializableRecord) {
    DownloadTask task("http://127.0.0.1:1/x", "/nonexistent/x", std::string(32, 'a'), 10, true);
    EXPECT_NE(task.qt_metacast("DownloadTask"), nullptr);
    EXPECT_EQ(task.qt_metacast("SerializationBase"), static_cast<SerializationBase*>(&task));
    EXPECT_EQ(task.ToJsonString(), std::string(R"({"filedate":0,"path":"/nonexistent/x","crc":")") +
                                       std::string(32, 'a') +
                                       R"(","start":0,"end":10,"exitsuccess":false,"perids":[]})");
}

TEST(DownloadTaskRules, DigestText) {
    EXPECT_TRUE(DownloadTask::IsMd5Text("0123456789abcdefABCDEF0123456789"));
    EXPECT_FALSE(DownloadTask::IsMd5Text(""));
    EXPECT_FALSE(DownloadTask::IsMd5Text("0123456789abcdefABCDEF012345678"));
    EXPECT_FALSE(DownloadTask::IsMd5Text("0123456789abcdefABCDEF01234567890"));
    EXPECT_FALSE(DownloadTask::IsMd5Text("0123456789abcdefABCDEF012345678z"));
}

}  // namespace
