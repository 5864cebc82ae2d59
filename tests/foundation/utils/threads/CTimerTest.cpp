#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "src/foundation/log/CLog.h"
#include "tests/foundation/utils/threads/ThreadTestSupport.h"
#include "src/foundation/utils/CTimer.h"
#include "src/foundation/utils/StopWatch.h"

namespace {

using threadtest::Eventually;

TEST(CTimer, EmptyCallbackGivesNoTimer) {
    EXPECT_EQ(CTimer::Create(nullptr, 10, false, 0), nullptr);
}

TEST(CTimer, CallsRepeatedlyUntilStoppedAndWaitedFor) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<CTimer> timer = CTimer::Create([calls] { ++*calls; }, 1, false, 0);
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(Eventually([&] { return *calls >= 5; }));
    EXPECT_FALSE(timer->IsStopped());
    timer->Stop();
    timer->WaitStopped();
    EXPECT_TRUE(timer->IsStopped());
    const int seen = *calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(*calls, seen);
}

TEST(CTimer, StopWakesATimerWithALongTick) {
    std::shared_ptr<CTimer> timer = CTimer::Create([] {}, 1000, false, 3);
    timer->Stop();
    timer->WaitStopped();
    EXPECT_TRUE(timer->IsStopped());
}

TEST(CTimer, OneShotCallsOnceAndEnds) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<CTimer> timer = CTimer::Create([calls] { ++*calls; }, 2, true, 0);
    timer->WaitStopped();
    EXPECT_EQ(*calls, 1);
}

TEST(CTimer, ATimerWhoseOwnerIsGoneEndsByItself) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    std::weak_ptr<std::atomic<int>> callbackState = calls;
    std::weak_ptr<CTimer> weak;
    {
        std::shared_ptr<CTimer> timer = CTimer::Create([calls] { ++*calls; }, 1, false, 0);
        weak = timer;
        ASSERT_TRUE(Eventually([&] { return *calls >= 2; }));
    }
    // The thread lets go of the timer (and its callback) once it sees the owner gone.
    ASSERT_TRUE(Eventually([&] { return weak.expired(); }));
    const int seen = *calls;
    calls.reset();
    // The callback goes with the timer: its destructor may still be running when the last owner
    // count has reached zero, so this waits for it.
    EXPECT_TRUE(Eventually([&] { return callbackState.expired(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(seen, 2);
}

TEST(CTimer, TheCallbackMayStopItsOwnTimerButNotWaitForIt) {
    std::atomic<int> calls{0};
    std::atomic<bool> waitRefused{false};
    std::shared_ptr<CTimer> timer;
    std::mutex timerMutex;
    std::unique_lock<std::mutex> hold(timerMutex);  // the callback needs the pointer first
    timer = CTimer::Create(
        [&] {
            std::lock_guard<std::mutex> lock(timerMutex);
            ++calls;
            try {
                timer->WaitStopped();
            } catch (const std::system_error& e) {
                waitRefused = e.code() == std::errc::resource_deadlock_would_occur;
            }
            timer->Stop();
        },
        1, false, 0);
    hold.unlock();
    timer->WaitStopped();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(waitRefused);
}

TEST(CTimer, AThrowingCallbackIsLoggedAndTheTimerGoesOn) {
    std::mutex logMutex;
    std::vector<std::string> errors;
    CLogSetLogFunc([&](const CLogRecord& record) {
        std::lock_guard<std::mutex> lock(logMutex);
        if (record.level == LOGLEVEL_ERROR) errors.push_back(record.message);
    });
    auto calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<CTimer> timer = CTimer::Create(
        [calls] {
            if (++*calls == 1) throw std::runtime_error("first call fails");
        },
        1, false, 0);
    ASSERT_TRUE(Eventually([&] { return *calls >= 3; }));
    timer->Stop();
    timer->WaitStopped();
    CLogSetLogFunc(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("first call fails"), std::string::npos);
}

// At exit, every timer still running is stopped and its thread waited for before the program's
// static objects go: a handler registered before the first timer runs after that wait.
std::weak_ptr<CTimer> exitTimer;
void CheckTimerEnded() {
    const std::shared_ptr<CTimer> timer = exitTimer.lock();
    std::_Exit(timer && timer->IsStopped() ? 0 : 3);
}

TEST(CTimerDeathTest, TimersAreStoppedAndWaitedForAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(CheckTimerEnded);
            auto timer = CTimer::Create([] {}, 1, false, 3);
            exitTimer = timer;
            std::exit(0);  // the owner's pointer is still alive: only the exit path can stop it
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(StopWatch, StartsPausedAtZeroAndMeasuresWhileRunning) {
    StopWatch watch;
    EXPECT_TRUE(watch.IsPaused());
    EXPECT_EQ(watch.ElapsedMs(), 0);
    watch.Start();
    // Long enough that the restart below is told from a resume even when a busy machine holds the
    // thread between two calls for a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int64_t running = watch.ElapsedMs();
    EXPECT_GE(running, 299);

    watch.Pause();
    const int64_t held = watch.ElapsedMs();
    EXPECT_GE(held, running);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(watch.ElapsedMs(), held);  // paused time does not count

    watch.Start();  // resumes from the held time
    EXPECT_GE(watch.ElapsedMs(), held);
    watch.Start();  // running: restarts
    EXPECT_LT(watch.ElapsedMs(), held);
}

TEST(StopWatch, NowIsTheWallClockInMilliseconds) {
    const int64_t now = StopWatch::NowMs();
    const int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    EXPECT_NEAR(static_cast<double>(now / 1000), static_cast<double>(seconds), 2.0);
}

}  // namespace
