// Update tasks on their worker threads: the base task, the file download task against the
// loopback server and the copy task. Every run must end with exactly one end signal.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <QSignalSpy>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/TestHttpServer.h"
#include "tests/base/update/DownloadTestSupport.h"
#include "src/base/update/CopyFileTask.h"
#include "src/base/update/DecompressTask.h"
#include "src/base/update/FileDownloadTask.h"
#include "src/base/update/UpdateDownloader.h"
#include "src/base/update/UpdateProcess.h"
#include "src/foundation/utils/DirectroyOperations.h"

namespace {

// Counts the end signals of one task; `ended` waits for the first, then gives late ones a chance.
struct Ends {
    // The spies connect here, so build this before Start. The counts add up over runs, so each run
    // that uses WaitEnd needs a new object.
    explicit Ends(UpdateTask* task)
        : start(task, &UpdateTask::sig_task_start),
          success(task, &UpdateTask::sig_task_success),
          error(task, &UpdateTask::sig_task_error),
          canceled(task, &UpdateTask::sig_task_canceled) {}
    int Count() const { return success.count() + error.count() + canceled.count(); }
    // The result of the first wait is dropped because the final count covers it: 0 after a timeout
    // and 2 after a double end both return false, and only 1 returns true.
    bool WaitEnd(int ms = 30000) {
        static_cast<void>(QTest::qWaitFor([this] { return Count() > 0; }, ms));
        QTest::qWait(100);  // a second end would arrive by now
        return Count() == 1;
    }
    // Returns an empty text when there was no error, so it can be used in a failure message after
    // any outcome.
    QString ErrorText() const { return error.isEmpty() ? QString() : error.first().first().toString(); }
    QSignalSpy start, success, error, canceled;
};

TEST(UpdateTask, BaseTaskStartsAndSucceedsWithItsNext) {
    UpdateTask task("A", "B", 3, true);
    task.Stop();  // idle: no effect
    Ends ends(&task);
    task.Start();
    ASSERT_TRUE(ends.WaitEnd());
    EXPECT_EQ(ends.start.count(), 1);
    ASSERT_EQ(ends.success.count(), 1);
    // The success signal carries the name of the next task and not the task's own, which lets a
    // chain go on from it.
    EXPECT_EQ(ends.success.first().first().toString(), "B");
    // A task runs again.
    task.Start();
    // The same spies count both runs, so the total is 2 and WaitEnd, which accepts only a single
    // end, cannot be used here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends.success.count() == 2; }, 30000));
    EXPECT_EQ(ends.success.count(), 2);
}

TEST(FileDownloadTask, NothingToDoSucceedsWithoutTheDownloader) {
    // No servers: a started downloader would fail the run.
    FileDownloadTask task("Download", "next", 1, false, 8);
    Ends ends(&task);
    task.Start();
    ASSERT_TRUE(ends.WaitEnd());
    ASSERT_EQ(ends.success.count(), 1);
    EXPECT_EQ(ends.success.first().first().toString(), "next");
}

TEST(FileDownloadTask, ModulesFollowTheAddedEntries) {
    FileDownloadTask task("Download", "", 1, false, 8);
    // An entry holds name, digest and size. The digest is 32 characters long, the length of an MD5
    // in hex, and size 0 stands for unknown.
    task.AddFiles({{"first", std::string(32, 'a'), 0}}, false, true);
    task.mModules = {"core", "extra"};
    Ends ends(&task);
    task.Start();
    ASSERT_TRUE(ends.WaitEnd());  // no servers: an error
    EXPECT_EQ(ends.error.count(), 1);
    const UpdateDownloader::FileList expected{
        {"first.brp", std::string(32, 'a')}, {"core.brp", ""}, {"extra.brp", ""}};
    // The list is built when the task starts: added entries first, then the modules, each name
    // with ".brp" appended. Modules bring no digest, so theirs stays empty. The list can still be
    // read after the failed run.
    EXPECT_EQ(task.Downloader()->mFiles, expected);
}

// Gives each test a running server, an empty save folder and a body of 307200 bytes. A test first
// sets the answer with Serve, then builds a task with MakeTask and starts it.
class FileDownloadLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(dir.isValid());
        body = RandomBytes(300 * 1024, 7);
    }
    // A size of 0 is passed on as unknown, and the task then has to ask the server for the file
    // information before the transfer. The entry "pack" becomes "pack.brp", which matches the path
    // in Serve and the file name in the save folder.
    std::unique_ptr<FileDownloadTask> MakeTask(const std::string& digest, int64_t size) {
        auto task = std::make_unique<FileDownloadTask>("Download", "after", 1, false, 8);
        task->SetServers({server.Url("files/").toUtf8()});
        task->SetSavePath(dir.path());
        task->AddFiles({{"pack", digest, size}}, size != 0, true);
        return task;
    }
    // A later call replaces the earlier answer for the same path, so one test can change the
    // server's behaviour between runs.
    void Serve(const TestHttpResource& resource) { server.SetResource("/files/pack.brp", resource); }

    TestHttpServer server;
    QTemporaryDir dir;
    QByteArray body;
};

TEST_F(FileDownloadLoopback, EachRunEndsWithExactlyOneResult) {
    TestHttpResource good;
    good.body = body;
    Serve(good);
    {
        // The runs share one save folder and their order matters: this one leaves the good file
        // that the next one must not damage.
        auto task = MakeTask(Md5Of(body), 0);
        Ends ends(task.get());
        task->Start();
        ASSERT_TRUE(ends.WaitEnd());
        EXPECT_EQ(ends.success.count(), 1) << ends.ErrorText().toStdString();
        EXPECT_EQ(ReadFileBytes(dir.path() + "/pack.brp"), body);
    }
    {
        // Served bytes with another digest.
        auto task = MakeTask(Md5Of(RandomBytes(10, 1)), static_cast<int64_t>(body.size()));
        Ends ends(task.get());
        task->Start();
        ASSERT_TRUE(ends.WaitEnd());
        // The given size equals that of the served body, so the digest alone is what makes this
        // run fail.
        ASSERT_EQ(ends.error.count(), 1);
        EXPECT_TRUE(ends.ErrorText().startsWith("Download file failed: ")) << ends.ErrorText().toStdString();
        EXPECT_EQ(ReadFileBytes(dir.path() + "/pack.brp"), body);  // the old file stays
    }
    {
        // Unknown size: the information request is made and answered 404.
        TestHttpResource missing;
        missing.status = 404;
        Serve(missing);
        auto task = MakeTask(Md5Of(body), 0);
        Ends ends(task.get());
        task->Start();
        ASSERT_TRUE(ends.WaitEnd());
        ASSERT_EQ(ends.error.count(), 1);
        // Only the start and the end of the text are fixed, which leaves the part between them
        // free to vary.
        EXPECT_TRUE(ends.ErrorText().startsWith("Request file info ")) << ends.ErrorText().toStdString();
        EXPECT_TRUE(ends.ErrorText().endsWith(" failed"));
    }
}

TEST_F(FileDownloadLoopback, StopDuringAStalledTransferCancels) {
    TestHttpResource stalled;
    stalled.body = body;
    // The body makes 75 chunks of 4096 bytes. With a minute between them the transfer would take
    // more than an hour, so it cannot finish before Stop.
    stalled.chunkSize = 4096;
    stalled.chunkDelayMs = 60000;
    Serve(stalled);
    // The size is known, so the run needs no information request and the GET awaited below is the
    // transfer itself.
    auto task = MakeTask(Md5Of(body), static_cast<int64_t>(body.size()));
    Ends ends(task.get());
    task->Start();
    // Stop on an idle task has no effect, so the test first waits until the server has seen the
    // request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.Requests("GET").empty(); }, 30000));
    task->Stop();
    ASSERT_TRUE(ends.WaitEnd());
    EXPECT_EQ(ends.canceled.count(), 1);
}

TEST_F(FileDownloadLoopback, DestructionWhileWaitingReturns) {
    TestHttpResource stalled;
    stalled.body = body;
    // Ten minutes: a destruction that waited for the answer would run into the test's time limit.
    stalled.answerDelayMs = 600000;
    Serve(stalled);
    // With size 0 the run begins with the information request, and that is the one left waiting
    // when the task is destroyed.
    auto task = MakeTask(Md5Of(body), 0);
    QSignalSpy start(task.get(), &UpdateTask::sig_task_start);
    task->Start();
    // The start signal shows that the run is under way; without this wait the destructor might
    // meet a task that has not begun.
    ASSERT_TRUE(start.wait(30000));
    // The check is that this returns: the destructor has to end the pending request and the run
    // without waiting for the answer.
    task.reset();
}

TEST(CopyFileTask, CopiesAndAFailureEndsOnce) {
    QTemporaryDir source, target;
    // The file lies in a subfolder that the target does not have, so the copy must also create
    // folders.
    ASSERT_TRUE(QDir().mkpath(source.path() + "/sub"));
    ASSERT_TRUE(WriteFileBytes(source.path() + "/sub/a.bin", "payload"));
    {
        // The task keeps working with this object through a pointer, so it is declared first and
        // destroyed last.
        UpdateProcess process;
        process.mUpdateAllModules = true;
        CopyFileTask task("Copy File", "next", 0, false, &process);
        task.SetSourceFolder(source.path());
        task.SetTargetFolder(target.path());
        Ends ends(&task);
        task.Start();
        ASSERT_TRUE(ends.WaitEnd());
        EXPECT_EQ(ends.success.count(), 1);
        EXPECT_EQ(ReadFileBytes(target.path() + "/sub/a.bin"), "payload");
    }
    {
        UpdateProcess process;
        process.mUpdateAllModules = true;
        CopyFileTask task("Copy File", "next", 0, false, &process);
        // The program's own folder is never a copy target.
        task.SetSourceFolder(source.path());
        task.SetTargetFolder(QString::fromStdString(diropt::CurrentPath() + "/update-task-target"));
        Ends ends(&task);
        task.Start();
        ASSERT_TRUE(ends.WaitEnd());
        ASSERT_EQ(ends.error.count(), 1);
        EXPECT_EQ(ends.ErrorText(), "Copy file error");
        // The refusal must come before any folder is created, so a failed run leaves nothing in
        // the program's folder.
        EXPECT_FALSE(std::filesystem::exists(diropt::CurrentPath() + "/update-task-target"));
    }
}

TEST(DecompressTask, EmptySucceedsAndAFailedUnpackCarriesTheFirstText) {
    QTemporaryDir downloads, unpacked;
    UpdateProcess process;
    process.SetDownloadFolder(downloads.path().toStdString());
    process.mDecompressFolder = unpacked.path().toStdString();
    // One task serves both runs: first without modules, then with one whose package is not in the
    // download folder.
    DecompressTask task("decompress", "next", 0, false, &process);
    {
        Ends ends(&task);
        QSignalSpy progress(&task, &UpdateTask::sig_task_process);
        task.Start();
        ASSERT_TRUE(ends.WaitEnd());
        EXPECT_EQ(ends.success.count(), 1);
        // With no modules there is nothing to unpack, so the run succeeds without reporting
        // progress.
        EXPECT_EQ(progress.count(), 0);
    }
    {
        task.mModules = {"missing"};
        Ends ends(&task);
        task.Start();
        ASSERT_TRUE(ends.WaitEnd());
        ASSERT_EQ(ends.error.count(), 1);
        ASSERT_FALSE(process.mErrors.empty());
        // The process collects the error texts and the signal carries the first of them. The check
        // for an empty list comes before because front() needs an element.
        EXPECT_EQ(ends.ErrorText().toStdString(), process.mErrors.front());
    }
}

}  // namespace
