/*
 * Runs the multi-file downloader against two loopback servers and checks its files, signals and
 * requests. A test puts bodies on the servers with Serve, builds a downloader with MakeDownloader,
 * attaches a DownloaderProbe and only then calls Start. From there the downloader works on its own
 * threads while the test runs the event loop until the probe has seen an end. Afterwards the
 * probe's counters, the saved files and the servers' request logs are compared. Separate rule
 * tests check size texts, file lists and file names without any network.
 */
#include <chrono>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/TestHttpServer.h"
#include "tests/base/update/DownloadTestSupport.h"
#include "src/base/update/UpdateDownloader.h"

namespace {

constexpr int kWaitMs = 60000;

// Counts everything a downloader signals, in the test's thread.
struct DownloaderProbe {
    // The context object is the receiver of each connection and lives in the test's thread, so Qt
    // queues signals sent from other threads to it. The counters therefore need no lock, but they
    // change only while the test runs its event loop, for example in qWaitFor.
    explicit DownloaderProbe(UpdateDownloader& downloader) : context(std::make_unique<QObject>()) {
        QObject* c = context.get();
        QObject::connect(&downloader, &UpdateDownloader::sig_download_failed, c, [this](QString text) {
            ++failed;
            failText = text;
            ++total;
        });
        QObject::connect(&downloader, &UpdateDownloader::sig_requestfileinfo_failed, c, [this](QString file) {
            ++infoFailed;
            infoFailedFile = file;
            ++total;
        });
        QObject::connect(&downloader, &UpdateDownloader::sig_download_progress, c,
                         [this](qint64 done, qint64 all) {
                             // Only the latest pair is kept; at the end of a complete run both
                             // numbers equal the total size.
                             lastProgress = {done, all};
                             ++total;
                         });
        QObject::connect(&downloader, &UpdateDownloader::sig_download_finished, c, [this]() {
            ++finished;
            ++total;
        });
        QObject::connect(&downloader, &UpdateDownloader::sig_download_info, c,
                         [this](int level, QString text) {
                             infos.push_back({level, text});
                             ++total;
                         });
        QObject::connect(&downloader, &UpdateDownloader::sig_download_canceled, c, [this]() {
            ++canceled;
            ++total;
        });
        QObject::connect(&downloader, &UpdateDownloader::sig_file_downloaded, c, [this](QString file) {
            files.push_back(file);
            ++total;
        });
        // These two signals add to the total alone, which is enough for the tests that demand
        // silence after destruction.
        QObject::connect(&downloader, &UpdateDownloader::sig_single_process, c,
                         [this](QString, qint64, qint64) { ++total; });
        QObject::connect(&downloader, &UpdateDownloader::sig_single_speed, c,
                         [this](QString, qint64, qint64) { ++total; });
        QObject::connect(&downloader, &UpdateDownloader::sig_download_log, c,
                         [this](int level, QString text) {
                             logs.push_back({level, text});
                             ++total;
                         });
    }
    // True for a finish, a failed download or a failed file check. A cancel does not count as an
    // end here.
    bool Ended() const { return finished + failed + infoFailed > 0; }
    // Compares the complete text, so a changed wording or number in a log line makes the caller's
    // check fail.
    bool Logged(const QString& text) const {
        for (const auto& entry : logs) {
            if (entry.second == text) return true;
        }
        return false;
    }

    std::unique_ptr<QObject> context;
    int failed = 0;
    int infoFailed = 0;
    int finished = 0;
    int canceled = 0;
    // Raised by every connected signal, so a stable value means that nothing at all arrived.
    int total = 0;
    QString failText;
    QString infoFailedFile;
    std::pair<qint64, qint64> lastProgress{0, 0};
    std::vector<QString> files;
    std::vector<std::pair<int, QString>> infos;
    std::vector<std::pair<int, QString>> logs;
};

class UpdateDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(first.Start());
        ASSERT_TRUE(second.Start());
        ASSERT_TRUE(folder.isValid());
        // A subfolder that is not created here, so the downloader has to create it. It also leaves
        // room above it inside the temporary folder, where a name climbing out with ".." would
        // become visible.
        savePath = folder.filePath("downloads");
    }

    void Serve(TestHttpServer& server, const std::string& name, const QByteArray& body, int chunkDelayMs = 0,
               const QByteArray& acceptRanges = "bytes") {
        // The body goes out in pieces of 16 KiB with the delay between them, so size and delay
        // together set how long a transfer stays open. The default "bytes" for acceptRanges is
        // what lets the downloader use the size question; other values switch that off.
        TestHttpResource resource;
        resource.body = body;
        resource.acceptRanges = acceptRanges;
        resource.chunkSize = 16 * 1024;
        resource.chunkDelayMs = chunkDelayMs;
        server.SetResource(QByteArray("/files/") + QByteArray::fromStdString(name), resource);
    }

    std::unique_ptr<UpdateDownloader> MakeDownloader(const std::vector<DownloadFileEntry>& entries,
                                                     std::vector<TestHttpServer*> servers) {
        auto downloader = std::make_unique<UpdateDownloader>();
        // With both flags false the names stay as given and the sizes are not added to the total.
        // A size in an entry is still compared with what the server reports or sends.
        downloader->AddFiles(entries, false, false);
        downloader->mSavePath = savePath.toStdString();
        for (TestHttpServer* server : servers)
            downloader->mServers.push_back(server->Url("files/").toStdString());
        return downloader;
    }

    QString Saved(const std::string& name) const { return savePath + "/" + QString::fromStdString(name); }

    TestHttpServer first;
    TestHttpServer second;
    QTemporaryDir folder;
    QString savePath;
};

// Division drops the remainder: 1536 bytes are "1 k", without the other 512. From 1 k upwards
// bytes are no longer shown, but each smaller unit down to k is, even when zero. For example,
// 3150848 is 3*1048576 + 5*1024, hence "3 M 5 k".
TEST(UpdateDownloaderRules, SizeText) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 k"},
        {1536, "1 k"},
        {1048576, "1 M 0 k"},
        {3150848, "3 M 5 k"},
        {1073741824, "1 G 0 M 0 k"},
        {1610612736, "1 G 512 M 0 k"},
    };
    for (const auto& [total, text] : cases)
        EXPECT_EQ(UpdateDownloader::SizeText(total), QString::fromLatin1(text)) << total;
}

TEST(UpdateDownloaderRules, ConstructorAndAddFilesNaming) {
    const UpdateDownloader::FileList list = {
        {"model", "x"}, {"vc_redist.x64.exe", "y"}, {"model", "x"}, {"model", "z"}};
    UpdateDownloader constructed(list);
    // The constructor adds ".brp" to a name without an extension and leaves "vc_redist.x64.exe"
    // alone. The exact repeat of model and x is dropped, while model with checksum z stays as an
    // entry of its own.
    const UpdateDownloader::FileList expected = {
        {"model.brp", "x"}, {"vc_redist.x64.exe", "y"}, {"model.brp", "z"}};
    EXPECT_EQ(constructed.mFiles, expected);

    UpdateDownloader added;
    added.AddFiles({{"model", "x", 100},
                    {"vc_redist.x64.exe", "y", 7},
                    {"model", "x", 999},
                    {"model", "z", 50},
                    {"free", "w", 0}},
                   true, true);
    // With both flags true the ".exe" name gets the ending as well, unlike in the constructor.
    const UpdateDownloader::FileList expectedAdded = {
        {"model.brp", "x"}, {"vc_redist.x64.exe.brp", "y"}, {"model.brp", "z"}, {"free.brp", "w"}};
    EXPECT_EQ(added.mFiles, expectedAdded);
    // The repeated pair adds nothing; a second checksum for one name keeps the first size.
    EXPECT_EQ(added.TotalSize(), 157u);
    // The total of 157 is 100 + 7 + 50, so the 50 bytes of the second "model" count there although
    // the table, keyed by name, keeps 100. The file of size 0 is left out of the table because its
    // size is not known.
    const std::map<std::string, int64_t> sizes = {{"model.brp", 100}, {"vc_redist.x64.exe.brp", 7}};
    EXPECT_EQ(added.FileSizes(), sizes);

    // Another call replaces the list and resets the sizes instead of adding to them, and the 10
    // bytes are not counted because the first flag is false.
    added.AddFiles({{"other", "q", 10}}, false, false);
    EXPECT_EQ(added.mFiles, (UpdateDownloader::FileList{{"other", "q"}}));
    EXPECT_EQ(added.TotalSize(), 0u);
}

TEST(UpdateDownloaderRules, FileNamesStayInsideTheFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string base = folder.path().toStdString();
    ASSERT_TRUE(QDir().mkpath(folder.filePath("inside")));
    QTemporaryDir outside;
    // A link inside the folder that leads out of it. The text of "escape/x.brp" looks harmless, so
    // the check has to follow the real path on disk and not just inspect the name.
    ASSERT_TRUE(QFile::link(outside.path(), folder.filePath("escape")));
    // Folders need not exist yet: "a/b.brp" is accepted as well as "inside/c.brp". Names with
    // "..", ".", empty parts, a backslash or a drive letter are refused even where they would
    // resolve to a place inside the folder, as "a/../b.brp" does. The name with a zero byte is
    // built with its length, since a plain literal would end at that byte.
    const std::pair<std::string, bool> cases[] = {
        {"model.brp", true},
        {"a/b.brp", true},
        {"inside/c.brp", true},
        {"", false},
        {"/etc/passwd", false},
        {"a\\b.brp", false},
        {".", false},
        {"..", false},
        {"../x.brp", false},
        {"a/../b.brp", false},
        {"a/./b.brp", false},
        {"a//b.brp", false},
        {"a/", false},
        {"C:x.brp", false},
        {std::string("a\0b", 3), false},
        {"escape/x.brp", false},
    };
    for (const auto& [name, safe] : cases) {
        std::string full;
        EXPECT_EQ(UpdateDownloader::IsSafeFileName(name, base, &full), safe) << name;
        if (safe) {
            // The full path is checked for accepted names alone; nothing is expected of it after a
            // refusal.
            EXPECT_EQ(full, base + "/" + name);
        }
    }
    // Without a base folder even a good name is refused, and here the caller passes no place for
    // the full path.
    EXPECT_FALSE(UpdateDownloader::IsSafeFileName("model.brp", "", nullptr));
}

TEST_F(UpdateDownloaderTest, FilesMissingOnOneServerArriveThroughTheOther) {
    std::vector<DownloadFileEntry> entries;
    std::vector<QByteArray> bodies;
    for (int i = 0; i < 3; ++i) {
        bodies.push_back(RandomBytes(100000 + i * 5000, 20 + i));
        // The last name has a folder part, so the downloader must create "sub" below the save
        // path.
        const std::string name = i == 2 ? "sub/model2.brp" : "model" + std::to_string(i) + ".brp";
        entries.push_back({name, Md5Of(bodies.back()), 0});
        Serve(second, name, bodies.back());
    }
    // The first server holds none of them: each answers 404.
    auto downloader = MakeDownloader(entries, {&first, &second});
    DownloaderProbe probe(*downloader);
    downloader->Start();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
    // Leaves time for a second end signal, which the exact counts below would then reveal.
    QTest::qWait(100);
    EXPECT_EQ(probe.finished, 1);
    EXPECT_EQ(probe.failed, 0) << probe.failText.toStdString();
    EXPECT_EQ(probe.files.size(), 3u);
    const qint64 total = bodies[0].size() + bodies[1].size() + bodies[2].size();
    EXPECT_EQ(downloader->TotalSize(), static_cast<uint64_t>(total));
    EXPECT_EQ(probe.lastProgress, std::make_pair(total, total));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ReadFileBytes(Saved(entries[i].name)) == bodies[i]) << i;
    // The server without the files is ruled out before the download stage, so it never sees a GET,
    // and the other one sees exactly one for each file.
    EXPECT_TRUE(first.Requests("GET").empty());
    EXPECT_EQ(second.Requests("GET").size(), 3u);
    // The bodies have 100000, 105000 and 110000 bytes, together 315000. Divided by 1024 that is
    // 307.6, which the size text cuts to "307 k".
    bool sawStart = false;
    for (const auto& info : probe.infos) sawStart |= info.second == "Start download files total size:307 k";
    EXPECT_TRUE(sawStart);
}

TEST_F(UpdateDownloaderTest, SizeMismatchFailsTheFileCheckWithoutDownload) {
    const QByteArray body = RandomBytes(99, 30);
    Serve(first, "model.brp", body);
    // The entry asks for 100 bytes while the server reports 99. The run ends with the file check's
    // own signal after a single HEAD, so a wrong size is neither asked for again nor downloaded.
    auto downloader = MakeDownloader({{"model.brp", Md5Of(body), 100}}, {&first});
    DownloaderProbe probe(*downloader);
    downloader->Start();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
    QTest::qWait(100);
    EXPECT_EQ(probe.infoFailed, 1);
    EXPECT_EQ(probe.infoFailedFile, QStringLiteral("model.brp"));
    EXPECT_TRUE(
        probe.Logged("Fetch file model.brp info failed. File size check failed. Need: 100, Fetched: 99"));
    EXPECT_EQ(probe.finished, 0);
    EXPECT_EQ(first.Requests("HEAD").size(), 1u);
    EXPECT_TRUE(first.Requests("GET").empty());
}

TEST_F(UpdateDownloaderTest, WithoutByteRangesNoSizeIsCheckedOrCounted) {
    // Three ways of not offering byte ranges: a plain "none", a wrong letter case and no header.
    // The value "bytes" is matched exactly, so "Bytes" does not count as support.
    for (const QByteArray& acceptRanges : {QByteArray("none"), QByteArray("Bytes"), QByteArray()}) {
        SCOPED_TRACE(acceptRanges.constData());
        const QByteArray body = RandomBytes(99, 31);
        Serve(first, "model.brp", body, 0, acceptRanges);
        Serve(first, "known.brp", body, 0, acceptRanges);
        // Log and folder are shared by the rounds; clearing them makes the two expected GETs and
        // the saved files belong to the current round.
        first.ClearLog();
        QDir(savePath).removeRecursively();
        // "known.brp" is expected with 100 bytes: the size question cannot see the difference.
        auto downloader =
            MakeDownloader({{"model.brp", Md5Of(body), 0}, {"known.brp", Md5Of(body), 99}}, {&first});
        DownloaderProbe probe(*downloader);
        downloader->Start();
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        QTest::qWait(100);
        EXPECT_EQ(probe.finished, 1);
        EXPECT_EQ(probe.failed + probe.infoFailed, 0) << probe.failText.toStdString();
        EXPECT_EQ(downloader->TotalSize(), 0u);
        EXPECT_TRUE(ReadFileBytes(Saved("model.brp")) == body);
        EXPECT_TRUE(ReadFileBytes(Saved("known.brp")) == body);
        const auto gets = first.Requests("GET");
        ASSERT_EQ(gets.size(), 2u);
        // Without byte ranges the file is requested whole, with no Range header.
        EXPECT_TRUE(gets[0].range.isEmpty());
    }
}

TEST_F(UpdateDownloaderTest, BodyShorterThanTheGivenSizeFailsInsteadOfWaiting) {
    const QByteArray body = RandomBytes(99, 32);
    // Serving without byte ranges gets the wrong size past the file check, so the shortfall has to
    // be noticed during the download itself.
    Serve(first, "model.brp", body, 0, "none");
    auto downloader = MakeDownloader({{"model.brp", Md5Of(body), 100}}, {&first});
    DownloaderProbe probe(*downloader);
    downloader->Start();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
    QTest::qWait(100);
    EXPECT_EQ(probe.infoFailed, 0);
    EXPECT_EQ(probe.finished, 0);
    EXPECT_EQ(probe.failed, 1);
    // The period counts both ends: 0 to 99 means 100 bytes. The body brings 99, which leaves 1
    // missing.
    EXPECT_EQ(probe.failText, QStringLiteral("Download perid 0 to 99 ended with 1 bytes missing"));
    EXPECT_FALSE(QFile::exists(Saved("model.brp")));
}

TEST_F(UpdateDownloaderTest, KnownSizesAreCheckedByEachJob) {
    const QByteArray body = RandomBytes(50000, 32);
    Serve(second, "model.brp", body);
    auto downloader = std::make_unique<UpdateDownloader>();
    // The first flag is true, so the given size is taken over and the separate size stage for all
    // files is skipped.
    downloader->AddFiles({{"model.brp", Md5Of(body), body.size()}}, true, false);
    downloader->mSavePath = savePath.toStdString();
    downloader->mServers = {first.Url("files/").toStdString(), second.Url("files/").toStdString()};
    DownloaderProbe probe(*downloader);
    downloader->Start();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
    EXPECT_EQ(probe.finished, 1) << probe.failText.toStdString();
    EXPECT_TRUE(
        probe.Logged("Download file sizes already set, only need fetch one url to download all files"));
    EXPECT_TRUE(ReadFileBytes(Saved("model.brp")) == body);
    // The size question is still asked, now by the job that downloads the file. The first server
    // lacks the file, so the job goes on to the second and fetches it there once.
    EXPECT_EQ(second.Requests("HEAD").size(), 1u);
    EXPECT_EQ(second.Requests("GET").size(), 1u);
}

TEST_F(UpdateDownloaderTest, FirstFailedFileEndsTheRun) {
    const QByteArray bad = RandomBytes(20000, 40);
    Serve(first, "bad.brp", bad);
    // The checksum given here does not belong to the served bytes, so this file arrives completely
    // and then fails its check.
    std::vector<DownloadFileEntry> entries = {{"bad.brp", std::string(32, '0'), 0}};
    for (int i = 0; i < 2; ++i) {
        // 2 MiB in pieces of 16 KiB are 128 pieces; at 200 ms each a slow file would take about 25
        // seconds. Requests that are closed within the 10 seconds allowed below must have been
        // broken off.
        const QByteArray body = RandomBytes(2 * 1024 * 1024, 41 + i);
        const std::string name = "slow" + std::to_string(i) + ".brp";
        Serve(first, name, body, 200);
        entries.push_back({name, Md5Of(body), 0});
    }
    auto downloader = MakeDownloader(entries, {&first});
    DownloaderProbe probe(*downloader);
    downloader->Start();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.failed > 0; }, kWaitMs));
    // The slow files stop as well: their requests close long before they could have finished.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return first.OpenNow("GET") == 0; }, 10000));
    // The stopped jobs could still report failures of their own; the pause lets them arrive so
    // that the count of exactly one means something.
    QTest::qWait(300);
    EXPECT_EQ(probe.failed, 1);
    EXPECT_EQ(probe.finished, 0);
    EXPECT_TRUE(probe.failText.startsWith("Download file check md5 failed")) << probe.failText.toStdString();
    EXPECT_TRUE(downloader->Failed());
    EXPECT_FALSE(QFile::exists(Saved("slow0.brp")));
    EXPECT_FALSE(QFile::exists(Saved("bad.brp")));
}

TEST_F(UpdateDownloaderTest, NeverMoreGetsAtOnceThanThreads) {
    std::vector<DownloadFileEntry> entries;
    std::vector<QByteArray> bodies;
    for (int i = 0; i < 6; ++i) {
        bodies.push_back(RandomBytes(64 * 1024, 50 + i));
        const std::string name = "file" + std::to_string(i) + ".brp";
        // Each file is four pieces with 40 ms between them, so a transfer stays open long enough
        // to overlap with another one.
        Serve(first, name, bodies.back(), 40);
        entries.push_back({name, Md5Of(bodies.back()), 0});
    }
    auto downloader = MakeDownloader(entries, {&first});
    // The limit is set before Start, as are the servers and the save path.
    downloader->mMaxThreads = 2;
    DownloaderProbe probe(*downloader);
    downloader->Start();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
    EXPECT_EQ(probe.finished, 1) << probe.failText.toStdString();
    EXPECT_EQ(first.Requests("GET").size(), 6u);
    // Equality checks both sides: the limit is never exceeded, and two downloads really do run at
    // the same time.
    EXPECT_EQ(first.MaxOpen("GET"), 2);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(ReadFileBytes(Saved(entries[i].name)) == bodies[i]) << i;
}

TEST_F(UpdateDownloaderTest, DestructionMidRunEndsPromptlyAndSilently) {
    std::vector<DownloadFileEntry> entries;
    for (int i = 0; i < 4; ++i) {
        const QByteArray body = RandomBytes(4 * 1024 * 1024, 60 + i);
        const std::string name = "big" + std::to_string(i) + ".brp";
        // 4 MiB at this pace would take about 51 seconds, so the downloads are certain to be under
        // way when the downloader is destroyed.
        Serve(first, name, body, 200);
        entries.push_back({name, Md5Of(body), 0});
    }
    auto downloader = MakeDownloader(entries, {&first});
    downloader->mMaxThreads = 2;
    // Held separately so that the probe can outlive the downloader and notice late signals.
    auto probe = std::make_unique<DownloaderProbe>(*downloader);
    downloader->Start();
    // Waits until both threads are in the middle of a transfer; destroying the downloader earlier
    // would test an idle one.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return first.OpenNow("GET") == 2; }, kWaitMs));
    downloader.reset();
    // Read after the destructor has returned. Any signal that arrives during the following wait
    // raises the total and fails the comparison.
    const int before = probe->total;
    QTest::qWait(500);
    EXPECT_EQ(probe->total, before);
    EXPECT_EQ(probe->finished, 0);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return first.OpenNow("GET") == 0; }, 10000));
    // Two of the four files had started. The other two must not be requested once the destructor
    // has run.
    EXPECT_EQ(first.Requests("GET").size(), 2u);
}

TEST_F(UpdateDownloaderTest, DestructionDuringTheInformationFetchIsPrompt) {
    TestHttpResource stalled;
    stalled.body = RandomBytes(1000, 70);
    // The answer to the size question would come only after the test's time limit.
    stalled.answerDelayMs = 600000;
    first.SetResource("/files/model.brp", stalled);
    auto downloader = MakeDownloader({{"model.brp", Md5Of(stalled.body), 0}}, {&first});
    auto probe = std::make_unique<DownloaderProbe>(*downloader);
    downloader->Start();
    // The open HEAD shows that the size question is waiting for its answer at the moment of
    // destruction.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return first.OpenNow("HEAD") == 1; }, kWaitMs));
    // The destructor has to break off the pending request. If it waited for the answer instead,
    // this line would hold the test for up to ten minutes.
    downloader.reset();
    const int before = probe->total;
    QTest::qWait(300);
    EXPECT_EQ(probe->total, before);
    EXPECT_TRUE(first.Requests("GET").empty());
}

// The size question runs on a thread of its own, which has run no event loop before it: its
// deadline must hold there too, so a server that never answers ends the run with the file's
// failure instead of holding it (Qt's transfer time-out is set far beyond the test's wait).
TEST_F(UpdateDownloaderTest, TheInformationRequestKeepsItsDeadlineOnItsThread) {
    TestHttpResource silent;
    silent.body = RandomBytes(1000, 71);
    silent.answerDelayMs = 120000;
    first.SetResource("/files/model.brp", silent);
    auto downloader = MakeDownloader({{"model.brp", Md5Of(silent.body), 0}}, {&first});
    TransferLimits limits = TransferLimits::Document();
    // Of the three times involved, this is the one that can end the run early: the server answers
    // after 120 seconds, the transfer time-out is 600 seconds and the test waits 30. If the
    // deadline did not work, the wait below would fail.
    limits.deadlineMs = 300;
    downloader->SetInfoLimits(limits);
    downloader->SetTransferTimeout(600000);
    DownloaderProbe probe(*downloader);
    downloader->Start();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, 30000)) << "the size question still waits";
    // A missed deadline is reported as a failed file check for that file, and no download is
    // attempted.
    EXPECT_EQ(probe.infoFailed, 1);
    EXPECT_EQ(probe.infoFailedFile, "model.brp");
    EXPECT_TRUE(first.Requests("GET").empty());
}

TEST_F(UpdateDownloaderTest, UnsafeNamesAndMissingDigestsAreRefusedWithoutRequest) {
    const QByteArray body = RandomBytes(1000, 80);
    Serve(first, "ok.brp", body);
    struct Case {
        DownloadFileEntry entry;
        QString text;
    };
    const Case cases[] = {
        {{"../evil.brp", Md5Of(body), 0}, "Invalid file name ../evil.brp"},
        {{"a/../../evil.brp", Md5Of(body), 0}, "Invalid file name a/../../evil.brp"},
        {{"/tmp/evil.brp", Md5Of(body), 0}, "Invalid file name /tmp/evil.brp"},
        {{"ok.brp", "", 0}, "No checksum for ok.brp, download refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.name);
        // A valid entry stands beside the refused one to show that a single bad entry stops the
        // whole run. In the last case both entries are named "ok.brp" but differ in checksum, so
        // the second is not dropped as a repeat.
        auto downloader = MakeDownloader({{"ok.brp", Md5Of(body), 0}, c.entry}, {&first});
        DownloaderProbe probe(*downloader);
        downloader->Start();
        ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
        QTest::qWait(100);
        EXPECT_EQ(probe.failed, 1);
        EXPECT_EQ(probe.failText, c.text);
        // The same text goes out as the failure and into the log.
        EXPECT_TRUE(probe.Logged(c.text));
    }
    // Covers all four cases together, as the log is not cleared between them: not even a size
    // question was sent, and the valid file was not requested either.
    EXPECT_TRUE(first.Requests().empty());
    // This is where "../evil.brp" and "a/../../evil.brp" would land, one level above the save
    // path.
    EXPECT_FALSE(QFile::exists(folder.filePath("evil.brp")));
}

TEST_F(UpdateDownloaderTest, ModuleServersServeTheirPackage) {
    const QByteArray body = RandomBytes(30000, 90);
    Serve(second, "model.brp", body);
    auto downloader = MakeDownloader({{"model.brp", Md5Of(body), 0}}, {});
    // The module of "model.brp" is "model"; no general server is given.
    downloader->mModuleUrls["model"] = {second.Url("files/").toStdString()};
    // The servers of another module must not be used for this package, which the empty request log
    // of the first server confirms.
    downloader->mModuleUrls["other"] = {first.Url("files/").toStdString()};
    DownloaderProbe probe(*downloader);
    downloader->Start();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
    EXPECT_EQ(probe.finished, 1) << probe.failText.toStdString();
    EXPECT_TRUE(ReadFileBytes(Saved("model.brp")) == body);
    EXPECT_TRUE(first.Requests().empty());
}

TEST_F(UpdateDownloaderTest, NoServerFailsAtOnce) {
    // With neither general nor module servers there is nothing to ask, and the run still has to
    // end with a failure signal instead of leaving the caller waiting.
    auto downloader = MakeDownloader({{"ok.brp", std::string(32, 'a'), 0}}, {});
    DownloaderProbe probe(*downloader);
    downloader->Start();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return probe.Ended(); }, kWaitMs));
    EXPECT_EQ(probe.failText, QStringLiteral("No valid server address to download files, can't continue!!!"));
}

}  // namespace
