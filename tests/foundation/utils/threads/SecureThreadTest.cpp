#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "src/foundation/log/CLog.h"
#include "src/foundation/utils/SecureThread.h"

namespace {

// Counts the passes of its body; each pass runs until stopped or quit.
class LoopThread : public SecureThread {
public:
    std::atomic<int> runs{0};
    std::atomic<int> rounds{0};
    int roundLimit = 0;  // 0: no limit

protected:
    void Run() override {
        ++runs;
        while (!IsStopRequested()) {
            if (!WaitForWork()) return;
            if (roundLimit != 0 && ++rounds >= roundLimit) return;
        }
    }
    // Waits for a stop: pending work never appears.
    bool HasWork() override { return roundLimit != 0; }
};

// Work items posted under the thread's mutex; processes them one at a time.
class CounterThread : public SecureThread {
public:
    void Post(int items) {
        Lock();
        pending += items;
        UnlockAndNotify();
    }
    int Processed() {
        Lock();
        const int value = processed;
        UnlockAndNotify();
        return value;
    }

protected:
    void Run() override {
        while (!IsStopRequested()) {
            if (!WaitForWork()) return;
            // Work outside the lock, as a real stage does.
            std::this_thread::yield();
            Lock();
            ++processed;
            UnlockAndNotify();
        }
    }
    bool HasWork() override { return pending > 0; }
    bool FetchWork() override {
        --pending;
        return true;
    }

private:
    int pending = 0;
    int processed = 0;
};

class ReturningThread : public SecureThread {
public:
    std::atomic<int> runs{0};
    std::string seenName;
    std::string throwText;

protected:
    void Run() override {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        seenName = buffer;
        ++runs;
        if (!throwText.empty()) throw std::runtime_error(throwText);
    }
};

TEST(SecureThread, NeverStartedIsIdleAndFinished) {
    LoopThread thread;
    EXPECT_FALSE(thread.IsBusy());
    EXPECT_TRUE(thread.IsFinished());
    thread.WaitUntilIdle();  // returns at once
    thread.Join();           // nothing attached
    EXPECT_FALSE(thread.IsStopRequested());
}

TEST(SecureThread, SecondStartIsRefusedAndKeepsTheName) {
    LoopThread thread;
    ASSERT_TRUE(thread.Start("first"));
    EXPECT_FALSE(thread.Start("second"));
    EXPECT_EQ(thread.Name(), "first");
    EXPECT_FALSE(thread.IsFinished());
    thread.Stop(true);
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_EQ(thread.runs, 1);
}

TEST(SecureThread, StartAfterQuitIsRefusedForGood) {
    LoopThread thread;
    ASSERT_TRUE(thread.Start("worker"));
    thread.Quit(true);
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_TRUE(thread.IsStopRequested());
    EXPECT_FALSE(thread.Start("again"));
    EXPECT_EQ(thread.Name(), "worker");
    EXPECT_EQ(thread.runs, 1);

    // Also when the quit came before any start.
    LoopThread fresh;
    fresh.Quit(false);
    EXPECT_FALSE(fresh.Start("never"));
    EXPECT_TRUE(fresh.IsFinished());
}

TEST(SecureThread, StopWithJoinFromAnotherThreadThenRestart) {
    LoopThread thread;
    ASSERT_TRUE(thread.Start("worker"));
    std::thread stopper([&] { thread.Stop(true); });
    stopper.join();
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_TRUE(thread.IsStopRequested());

    ASSERT_TRUE(thread.Start("worker"));
    EXPECT_FALSE(thread.IsStopRequested());  // cleared by the start
    thread.Stop(true);
    EXPECT_EQ(thread.runs, 2);
}

TEST(SecureThread, WithoutHooksWaitForWorkReturnsAtOnce) {
    LoopThread thread;
    thread.roundLimit = 1000;  // the body leaves by itself after 1000 rounds
    ASSERT_TRUE(thread.Start("rounds"));
    thread.Join();
    EXPECT_EQ(thread.rounds, 1000);
    EXPECT_TRUE(thread.IsFinished());
}

TEST(SecureThread, WaitUntilIdleReturnsOnceEveryPostedItemIsDone) {
    CounterThread thread;
    ASSERT_TRUE(thread.Start("counter"));
    for (int batch = 1; batch <= 20; ++batch) {
        thread.Post(batch);
        thread.WaitUntilIdle();
        EXPECT_EQ(thread.Processed(), batch * (batch + 1) / 2);
        EXPECT_FALSE(thread.IsBusy());
    }
    thread.Quit(true);
    thread.WaitUntilIdle();  // ended: returns at once
}

TEST(SecureThread, StartJoinsAnEndedThreadThatWasNotJoined) {
    ReturningThread thread;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(thread.Start("short"));
        while (!thread.IsFinished()) std::this_thread::yield();
        // No Join() here: the next start must release the ended thread itself.
    }
    thread.Join();
    EXPECT_EQ(thread.runs, 3);
}

TEST(SecureThread, NamesTheThreadCutTo15BytesAndLogsTheFullName) {
    std::mutex logMutex;
    std::vector<std::string> lines;
    CLogSetLogFunc([&](const CLogRecord& record) {
        std::lock_guard<std::mutex> lock(logMutex);
        lines.push_back(record.message);
    });
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"short", "short"},
        {"exactly15_bytes", "exactly15_bytes"},
        {"a-much-longer-stage-name", "a-much-longer-s"},
        // "é" is two bytes: the cut may not split it.
        {"12345678901234\xC3\xA9xyz", "12345678901234"},
    };
    for (const Case& c : cases) {
        ReturningThread thread;
        ASSERT_TRUE(thread.Start(c.name));
        thread.Join();
        EXPECT_EQ(thread.seenName, c.expected) << c.name;
    }
    CLogSetLogFunc(nullptr);
    bool sawFull = false;
    for (const std::string& line : lines)
        sawFull |= line.find("a-much-longer-stage-name") != std::string::npos;
    EXPECT_TRUE(sawFull);
}

TEST(SecureThread, AnExceptionLeavingRunIsLoggedAndEndsTheThread) {
    std::mutex logMutex;
    std::vector<CLogRecord> records;
    CLogSetLogFunc([&](const CLogRecord& record) {
        std::lock_guard<std::mutex> lock(logMutex);
        records.push_back(record);
    });
    ReturningThread thread;
    thread.throwText = "disk gone";
    ASSERT_TRUE(thread.Start("thrower"));
    thread.Join();
    CLogSetLogFunc(nullptr);
    EXPECT_TRUE(thread.IsFinished());
    bool logged = false;
    for (const CLogRecord& r : records) {
        logged |= r.level == LOGLEVEL_ERROR && r.message.find("thrower") != std::string::npos &&
                  r.message.find("disk gone") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

#if !defined(__SANITIZE_THREAD__)
// Makes thread creation fail by leaving no address space for a new thread's stack. Runs in a fresh
// process: glibc would reuse the cached stack of an ended thread of this one.
int RefusedCreationChild() {
    long pages = 0;
    {
        std::ifstream statm("/proc/self/statm");
        statm >> pages;
    }
    rlimit saved{};
    if (pages <= 0 || getrlimit(RLIMIT_AS, &saved) != 0) return 10;
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (1 << 20);

    ReturningThread thread;
    bool threw = false;
    if (setrlimit(RLIMIT_AS, &tight) != 0) return 11;
    try {
        thread.Start("no-room");
    } catch (const std::system_error& e) {
        threw = e.code() == std::errc::resource_unavailable_try_again;
    }
    if (setrlimit(RLIMIT_AS, &saved) != 0) return 12;
    if (!threw) {
        thread.Quit(true);
        return 13;
    }
    if (!thread.IsFinished() || thread.IsBusy()) return 14;
    thread.Join();  // must not wait for a thread that never started
    if (!thread.Name().empty()) return 15;
    if (!thread.Start("room-again")) return 16;
    thread.Join();
    return thread.runs == 1 ? 0 : 17;
}

TEST(SecureThreadDeathTest, RefusedThreadCreationLeavesTheObjectNotRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(RefusedCreationChild()), ::testing::ExitedWithCode(0), "");
}
#endif

// The stress the ThreadSanitizer build runs: start, work, stop from several sides, 1000 times.
TEST(SecureThread, ThousandStartStopCyclesWithWork) {
    CounterThread thread;
    for (int cycle = 0; cycle < 1000; ++cycle) {
        ASSERT_TRUE(thread.Start("cycle"));
        thread.Post(2);
        if (cycle % 3 == 0) {
            thread.WaitUntilIdle();
            thread.Stop(true);
        } else if (cycle % 3 == 1) {
            std::thread stopper([&] { thread.Stop(false); });
            thread.Join();
            stopper.join();
        } else {
            thread.Stop(false);
            (void)thread.IsBusy();
            // The next Start joins the ended thread.
            while (!thread.IsFinished()) std::this_thread::yield();
        }
    }
    thread.Quit(true);
    // Work left over by a stop stays pending; every item is counted at most once.
    EXPECT_LE(thread.Processed(), 2000);
}

}  // namespace
