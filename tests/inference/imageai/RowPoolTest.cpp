#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "src/inference/imageai/RowPool.h"
#include "tests/support/ThreadStates.h"

namespace {

using testsupport::ThreadIds;
using testsupport::ThreadState;

// Every item of every loop is handed out exactly once, in ranges that cover [0, count); small loops
// and one-thread pools run on the caller alone.
TEST(RowPool, EveryItemOnceOverManyLoops) {
    RowPool pool(4);
    EXPECT_EQ(pool.Threads(), 4);
    for (int64_t count : {0, 1, 2, 3, 7, 64, 1000, 4097, 100000}) {
        for (int repeat = 0; repeat < 3; ++repeat) {
            std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
            std::atomic<int64_t> ranges{0};
            pool.Run(count, [&](int64_t first, int64_t end) {
                ASSERT_LT(first, end);
                ++ranges;
                for (int64_t i = first; i < end; ++i) ++seen[static_cast<size_t>(i)];
            });
            for (int64_t i = 0; i < count; ++i)
                ASSERT_EQ(seen[static_cast<size_t>(i)].load(), 1) << count << ": " << i;
            if (count > 0) {
                EXPECT_GE(ranges.load(), 1);
            }
        }
    }
    std::set<std::thread::id> callers;
    pool.Run(
        10, [&](int64_t, int64_t) { callers.insert(std::this_thread::get_id()); }, 100);
    EXPECT_EQ(callers, std::set<std::thread::id>{std::this_thread::get_id()});
    RowPool single(1);
    single.Run(1000, [&](int64_t first, int64_t end) {
        EXPECT_EQ(first, 0);
        EXPECT_EQ(end, 1000);
        EXPECT_EQ(std::this_thread::get_id(), *callers.begin());
    });
}

// Large loops are shared out among the workers; two callers at once each get their whole loop.
TEST(RowPool, WorkersShareLoopsAndCallersTakeTurns) {
    RowPool pool(4);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    for (int attempt = 0; attempt < 50 && threads.size() < 2; ++attempt) {
        pool.Run(64, [&](int64_t, int64_t) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            // Long enough for a woken worker to take a range of its own.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
            while (std::chrono::steady_clock::now() < until) {
            }
        });
    }
    EXPECT_GE(threads.size(), 2u);
    EXPECT_LE(threads.size(), 4u);

    std::vector<int> a(50000, 0);
    std::vector<int> b(70000, 0);
    std::thread other([&] {
        for (int repeat = 0; repeat < 20; ++repeat)
            pool.Run(static_cast<int64_t>(b.size()), [&](int64_t first, int64_t end) {
                for (int64_t i = first; i < end; ++i) ++b[static_cast<size_t>(i)];
            });
    });
    for (int repeat = 0; repeat < 20; ++repeat)
        pool.Run(static_cast<int64_t>(a.size()), [&](int64_t first, int64_t end) {
            for (int64_t i = first; i < end; ++i) ++a[static_cast<size_t>(i)];
        });
    other.join();
    EXPECT_EQ(std::count(a.begin(), a.end(), 20), static_cast<std::ptrdiff_t>(a.size()));
    EXPECT_EQ(std::count(b.begin(), b.end(), 20), static_cast<std::ptrdiff_t>(b.size()));
}

// Between loops the workers sleep on their condition instead of spinning: once a loop has ended,
// every worker thread reaches the kernel's sleeping state. A spinning worker stays runnable and never
// does, so the wait below runs into its time-out. Judged by the threads' states, not by a processor
// time figure, which another program on a busy machine can push either way.
TEST(RowPool, IdleWorkersSleep) {
    const std::set<std::string> before = ThreadIds();
    RowPool pool(4);
    std::vector<double> values(1 << 20, 1.0);
    for (int repeat = 0; repeat < 3; ++repeat) {
        pool.Run(static_cast<int64_t>(values.size()), [&](int64_t first, int64_t end) {
            for (int64_t i = first; i < end; ++i) values[static_cast<size_t>(i)] *= 1.0001;
        });
        std::set<std::string> workers;
        for (const std::string& id : ThreadIds())
            if (before.count(id) == 0) workers.insert(id);
        ASSERT_EQ(workers.size(), 3u) << "the caller runs a share of every loop itself";
        std::string states;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            states.clear();
            for (const std::string& id : workers) states += ThreadState(id);
            if (states.find_first_not_of('S') == std::string::npos) break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "repeat " << repeat << ": workers " << states;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

}  // namespace
