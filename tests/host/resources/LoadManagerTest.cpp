/*
 * Runs a pool of decoding threads over small temporary files and checks how many threads start,
 * which decoder gets a file and how a task ends. The text in a file holds orders for the fake
 * decoders, such as a delay, a picture size or a refusal, so timing and failure are set per file.
 * The threaded tests fill a Queue, start its manager, usually wait for the tasks, and stop it
 * before they read final states, messages and decoder counters. The other tests call the extension
 * rule, the size limits and the path clean-up directly.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/host/resources/LoadManager.h"
#include "src/host/resources/LoadTask.h"
#include "src/host/resources/PictureOpener.h"
#include "tests/host/resources/ResourceTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"

using namespace restest;

namespace {

// Tasks for files in a temporary folder, each file holding `orders`.
struct Queue {
    // Declared before the manager so that it is destroyed after it: the files outlast the tasks
    // that refer to them.
    testsupport::TempFolder temp;
    std::unique_ptr<LoadManager> manager;

    Queue(DecoderLookup lookup, int count, const std::string& orders = "",
          const std::string& extension = "png")
        : manager(std::make_unique<LoadManager>(std::move(lookup))) {
        for (int i = 0; i < count; ++i) Add("f" + std::to_string(i) + "." + extension, orders);
    }
    // The manager takes ownership of the task. The returned pointer is for reading the result,
    // also after Stop, and dies with the manager.
    LoadTask* Add(const std::string& name, const std::string& orders = "", const std::string& key = "") {
        WriteFile(temp / name, orders);
        return manager->AddTask(std::make_unique<LoadTask>(temp / name, "", key));
    }
    // Bounded: a stuck task fails the test instead of hanging it.
    bool WaitAll() {
        // The bound applies to one task at a time, not to the queue as a whole. The comparison
        // relies on the state order: NotStarted and Locked lie below Succeed, Fail above it, so a
        // failed task counts as finished too.
        for (const auto& task : manager->GetTasks()) {
            if (!WaitUntil([&] { return task->GetState() >= LoadTask::Succeed; })) return false;
        }
        return true;
    }
};

// The lookup ignores the path and offers the same decoders, in the given order, for whatever file
// is asked about. It holds plain pointers, so the decoders must be declared before the Queue that
// uses them.
DecoderLookup Only(std::vector<IDecoderPlugin*> decoders) {
    return [decoders](const std::string&) { return decoders; };
}

}  // namespace

TEST(LoadManager, ThreadCountFollowsTheQueue) {
    FakeImageDecoder images({ImageList({".png"})});
    // One thread per task up to five: 4 tasks give 4 threads, 12 tasks give 5, and an empty queue
    // starts none yet Start still returns true.
    for (const auto& [tasks, threads] :
         std::vector<std::pair<int, size_t>>{{0, 0}, {1, 1}, {4, 4}, {5, 5}, {12, 5}}) {
        SCOPED_TRACE(tasks);
        LogCapture log;
        Queue queue(Only({&images}), tasks, "delay=20");
        EXPECT_TRUE(queue.manager->Start());
        EXPECT_EQ(queue.manager->GetThreadCount(), threads);
        if (tasks > 0) {
            // A running manager refuses a second Start. The empty queue is left out because it has
            // no threads running.
            EXPECT_FALSE(queue.manager->Start());
        }
        ASSERT_TRUE(queue.WaitAll());
        queue.manager->Stop();
        EXPECT_EQ(queue.manager->GetThreadCount(), 0u);
        // Threads are logged, not tasks: 12 tasks still give 5 start lines and 5 end lines.
        EXPECT_EQ(log.CountPrefix(LOGLEVEL_DEBUG, "start "), static_cast<int>(threads));
        EXPECT_EQ(log.CountPrefix(LOGLEVEL_DEBUG, "end "), static_cast<int>(threads));
        for (const auto& task : queue.manager->GetTasks()) EXPECT_EQ(task->GetState(), LoadTask::Succeed);
        // A stopped manager may start again.
        if (tasks > 0) {
            EXPECT_TRUE(queue.manager->Start());
            queue.manager->Stop();
        }
    }
}

TEST(LoadManager, ASucceededTaskHoldsItsResourceUnderItsKey) {
    FakeImageDecoder images({ImageList({".png"})});
    Queue queue(Only({&images}), 0);
    LoadTask* task = queue.Add("photo.png", "size=300x200", "{KEY}");
    ASSERT_TRUE(queue.manager->Start());
    ASSERT_TRUE(queue.WaitAll());
    queue.manager->Stop();
    ASSERT_EQ(task->GetState(), LoadTask::Succeed);
    ASSERT_NE(task->GetPack(), nullptr);
    // The key given to the task comes back as the UUID of the decoded resource.
    EXPECT_EQ(task->GetPack()->GetResource()->GetUuid(), "{KEY}");
    EXPECT_EQ(task->GetPack()->GetResource()->GetFullPath(), queue.temp / "photo.png");
    EXPECT_TRUE(LoadManager::FitsLimits(task->GetPack(), 300, 200));
}

TEST(LoadManager, ExtensionTest) {
    // The mixed case is deliberate: a.JPG must match .jpg and a.png must match .PNG, so case is
    // ignored on both sides.
    const std::vector<SupportedExtensionEntry> jpg{ImageList({".jpg", ".PNG"})};
    struct Case {
        const char* path;
        std::vector<SupportedExtensionEntry> formats;
        bool passes;
    };
    // Below PROGRA~1 a path may be in Windows short form, where .jpeg is cut to .jpe and .webp to
    // .WEB; these pass although the list has neither. The same .jpe is refused in an ordinary
    // folder and below PROGRA~12, and .gif is refused even in the short form. An entry of category
    // 0 does not help although it lists .jpg, and an image entry without groups is a plain
    // refusal.
    const std::vector<Case> cases = {
        {"/p/a.JPG", jpg, true},
        {"/p/a.png", jpg, true},
        {"/p/a.gif", jpg, false},
        {"C:/PROGRA~1/x/a.jpe", jpg, true},
        {"C:/PROGRA~1/a.WEB", jpg, true},
        {"C:/PROGRA~1/a.gif", jpg, false},
        {"C:/Pictures/a.jpe", jpg, false},
        {"PROGRA~12/a.jpe", jpg, false},
        {"/p/a.jpg", {SupportedExtensionEntry{0, {ExtensionGroup{"video", {".jpg"}}}}}, false},
        {"/p/a.jpg", {SupportedExtensionEntry{2, {}}}, false},
        // Only the first group of the first image category counts.
        {"/p/a.jpg", {ImageList({".png"}), ImageList({".jpg"})}, false},
        {"/p/a.jpg",
         {SupportedExtensionEntry{2, {ExtensionGroup{"one", {".png"}}, ExtensionGroup{"two", {".jpg"}}}}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = c.path;
        const std::string extension = FileOperations::GetExtension(FileOperations::GetFileName(path));
        EXPECT_EQ(PictureOpener::PassesExtensionTest(path, extension, c.formats), c.passes);
    }
}

TEST(LoadManager, AThrowingDecoderIsLoggedAndTheNextOpensTheFile) {
    LogCapture log;
    ThrowingDecoder throwing({ImageList({".png"})});
    FakeImageDecoder second({ImageList({".png"})});
    FakeImageDecoder third({ImageList({".png"})});
    // The order matters: the throwing decoder is asked first, so the good file can succeed only if
    // the search goes on after the exception.
    Queue queue(Only({&throwing, &second, &third}), 0);
    LoadTask* broken = queue.Add("broken.png", "refuse");
    LoadTask* fine = queue.Add("fine.png");
    ASSERT_TRUE(queue.manager->Start());
    ASSERT_TRUE(queue.WaitAll());
    queue.manager->Stop();
    EXPECT_EQ(fine->GetState(), LoadTask::Succeed);
    EXPECT_EQ(log.CountExact(LOGLEVEL_WARN, "decoder broke on fine.png"), 1);
    EXPECT_EQ(broken->GetState(), LoadTask::Fail);
    // The message is the same as for an unlisted extension, although decoders for png exist and
    // merely refused this file.
    EXPECT_EQ(broken->GetMessage(), "unsupported file type png");
    // The second decoder opened the good file, so the third only saw the refused one.
    EXPECT_EQ(second.opened.load(), 2);
    EXPECT_EQ(third.opened.load(), 1);
}

TEST(LoadManager, NoDecoderEndsInFail) {
    FakeImageDecoder images({ImageList({".png"})});
    FakeImageDecoder nothingListed({});
    Queue queue(Only({&nothingListed, &images}), 0);
    LoadTask* unknown = queue.Add("notes.xyz");
    LoadTask* bare = queue.Add("README");
    ASSERT_TRUE(queue.manager->Start());
    ASSERT_TRUE(queue.WaitAll());
    queue.manager->Stop();
    EXPECT_EQ(unknown->GetState(), LoadTask::Fail);
    EXPECT_EQ(unknown->GetMessage(), "unsupported file type xyz");
    // A name without a dot has an empty extension, so the message ends in the blank after "type".
    EXPECT_EQ(bare->GetMessage(), "unsupported file type ");
    // A decoder that lists no extensions is skipped without being asked to open anything.
    EXPECT_EQ(nothingListed.opened.load(), 0);

    Queue none(Only({}), 0);
    LoadTask* alone = none.Add("a.png");
    ASSERT_TRUE(none.manager->Start());
    ASSERT_TRUE(none.WaitAll());
    none.manager->Stop();
    EXPECT_EQ(alone->GetMessage(), "unsupported file type png");
}

TEST(LoadManager, FitsLimits) {
    auto wide =
        std::make_shared<PackResource>(std::make_shared<FakeResource>("/w.png", kResourceImage, 8000, 100));
    // Limits are inclusive and checked per dimension: a width of 8000 fails at 7999 and passes at
    // 8000. The tall picture repeats this for the height, which would expose swapped arguments.
    EXPECT_FALSE(LoadManager::FitsLimits(wide, 7999, 8000));
    EXPECT_TRUE(LoadManager::FitsLimits(wide, 8000, 8000));
    auto tall =
        std::make_shared<PackResource>(std::make_shared<FakeResource>("/t.png", kResourceImage, 100, 8000));
    EXPECT_FALSE(LoadManager::FitsLimits(tall, 8000, 7999));
    EXPECT_TRUE(LoadManager::FitsLimits(tall, 100, 8000));
    // A sound is refused whatever the limits are, and so is a null pack, which is what a caller
    // holds when there is no result.
    auto sound = std::make_shared<PackResource>(std::make_shared<FakeResource>("/s.snd", kResourceAudio));
    EXPECT_FALSE(LoadManager::FitsLimits(sound, 100000, 100000));
    EXPECT_FALSE(LoadManager::FitsLimits(nullptr, 100000, 100000));
}

TEST(LoadManager, StopLeavesUnclaimedTasksAndTheyAreLoggedWhenDestroyed) {
    LogCapture log;
    FakeImageDecoder images({ImageList({".png"})});
    Queue queue(Only({&images}), 20, "delay=300");
    std::vector<std::string> paths;
    // The paths are copied now because the tasks are gone once the manager is reset below.
    for (const auto& task : queue.manager->GetTasks()) paths.push_back(task->GetPath());
    ASSERT_TRUE(queue.manager->Start());
    queue.manager->Stop();
    int unclaimed = 0;
    for (const auto& task : queue.manager->GetTasks()) {
        const int32_t state = task->GetState();
        // No task may be left Locked: Stop returns after the files already claimed have been
        // decoded.
        EXPECT_TRUE(state == LoadTask::NotStarted || state == LoadTask::Succeed)
            << LoadTask::StateName(state);
        unclaimed += state == LoadTask::NotStarted;
    }
    // At most one file per thread was being decoded when the stop came.
    EXPECT_GE(unclaimed, 15);
    // Decoded and unclaimed tasks add up to 20, so with five threads and one file each at least 15
    // remain untouched.
    EXPECT_EQ(images.opened.load(), 20 - unclaimed);
    queue.manager.reset();
    for (const std::string& path : paths)
        EXPECT_EQ(log.CountExact(LOGLEVEL_DEBUG, "remove task - " + path), 1) << path;
}

TEST(LoadManager, TaskPathsAreNormalised) {
    // A run of backslashes becomes one slash. A trailing backslash is dropped, as the server path
    // shows, while a path that has no backslashes is left as it is, double and trailing slashes
    // included.
    EXPECT_EQ(LoadTask("C:\\\\photos\\\\day\\a.png", "", "").GetPath(), "C:/photos/day/a.png");
    EXPECT_EQ(LoadTask("\\\\server\\share\\", "", "").GetPath(), "/server/share");
    EXPECT_EQ(LoadTask("/already//fine/", "", "").GetPath(), "/already//fine/");
    LoadTask task("/x.png", "/folder", "{K}");
    EXPECT_EQ(task.GetState(), LoadTask::NotStarted);
    EXPECT_TRUE(task.Claim());
    // A task can be claimed once. The second claim fails and leaves the state Locked, so two
    // threads cannot take the same task.
    EXPECT_FALSE(task.Claim());
    EXPECT_EQ(task.GetState(), LoadTask::Locked);
    EXPECT_EQ(task.GetFolderPath(), "/folder");
    EXPECT_EQ(task.GetKey(), "{K}");
}
