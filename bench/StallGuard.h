#pragma once
// Ends a benchmark that waits on a window: on SIGTERM or SIGINT, or when one of its waits takes
// longer than its deadline (a stall), it says what the run was waiting for and the run ends with a
// non-zero code instead of waiting on. Construct it first in main, before any thread starts: it
// blocks both signals in the calling thread, so every thread made later has them blocked too, and
// reads them from a signalfd on a thread of its own (no work in a signal handler). The waiting
// thread names each wait (expect), polls with wait(), and stops early once stopped() holds; main
// calls finished() when it is about to return. When the program does not end within the grace
// period after a stall or a signal (its GUI thread stuck, or work that never looks), the guard
// removes the folder given with it and ends the process itself. A second signal ends it at once.

#include <sys/signalfd.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <QDir>
#include <QString>

namespace bench {

class StallGuard {
public:
    using Clock = std::chrono::steady_clock;
    // The exit code of a stall; a signal ends the run with 128 + its number.
    static constexpr int kStallCode = 4;

    // `cleanup`: a folder the forced end removes (empty: none). `grace`: how long the program has to
    // end by itself after a stall or a signal.
    explicit StallGuard(QString cleanup = QString(), std::chrono::seconds grace = std::chrono::seconds(30))
        : mCleanup(std::move(cleanup)), mGrace(grace) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGINT);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        mSignals = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
        mStart = Clock::now();
        mWatcher = std::thread([this] { watch(); });
    }
    ~StallGuard() {
        finished();
        if (mWatcher.joinable()) mWatcher.join();
        if (mSignals >= 0) close(mSignals);
    }
    StallGuard(const StallGuard&) = delete;
    StallGuard& operator=(const StallGuard&) = delete;

    // Each wait then says on stderr when it starts, so a caller can act on what the run waits for.
    void announceWaits() { mAnnounce = true; }
    // The next wait: `what` the run waits for, at most `limit` from now.
    void expect(const std::string& what, std::chrono::seconds limit) {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mAnnounce) {
            std::fprintf(stderr, "waiting for %s\n", what.c_str());
            std::fflush(stderr);
        }
        mWhat = what;
        mSince = Clock::now();
        mDeadline = mSince + limit;
        mTimed = true;
    }
    // No wait is timed (between the waits, and for work that has no deadline).
    void clear() {
        std::lock_guard<std::mutex> lock(mMutex);
        mTimed = false;
    }
    // Something happened (a log line): the last one is named when the run stalls.
    void note(const std::string& event) {
        std::lock_guard<std::mutex> lock(mMutex);
        mLastEvent = event;
        mLastEventAt = Clock::now();
    }
    // Polls `done` every 5 ms until it holds (true) or the run is stopped (false).
    bool wait(const std::function<bool()>& done) {
        while (!stopped()) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool stopped() const { return mCode.load() != 0; }
    // 0 while running; else the code the run ends with.
    int code() const { return mCode.load(); }
    // Main is about to return: the forced end is no longer needed.
    void finished() {
        std::lock_guard<std::mutex> lock(mMutex);
        mFinished = true;
        mChanged.notify_all();
    }

private:
    void watch() {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mMutex);
                if (mFinished) return;
            }
            pollfd readable{mSignals, POLLIN, 0};
            if (mSignals >= 0 && poll(&readable, 1, 100) > 0) {
                const int number = readSignal();
                if (number > 0) {
                    std::fprintf(stderr, "signal %d after %.1f s, while waiting for %s: stopping\n", number,
                                 seconds(mStart), waitingFor().c_str());
                    stop(128 + number);
                    return;
                }
            } else if (mSignals < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            std::unique_lock<std::mutex> lock(mMutex);
            if (mTimed && Clock::now() > mDeadline) {
                const double waited = seconds(mSince);
                std::string last = "none";
                if (!mLastEvent.empty())
                    last = "\"" + mLastEvent + "\", " + std::to_string(static_cast<int>(seconds(mLastEventAt))) +
                           " s ago";
                std::fprintf(stderr, "stalled: waited %.0f s for %s; last log line: %s\n", waited, mWhat.c_str(),
                             last.c_str());
                lock.unlock();
                stop(kStallCode);
                return;
            }
        }
    }

    // Sets the code (the waits end), then gives the program the grace period to end by itself.
    void stop(int code) {
        std::fflush(stderr);
        mCode = code;
        std::unique_lock<std::mutex> lock(mMutex);
        const auto end = Clock::now() + mGrace;
        while (!mFinished && Clock::now() < end) {
            mChanged.wait_for(lock, std::chrono::milliseconds(100));
            if (mFinished) return;
            lock.unlock();
            const int again = readSignal();
            lock.lock();
            if (again > 0) break;
        }
        if (mFinished) return;
        std::fprintf(stderr, "the program did not end within %lld s; ending it\n",
                     static_cast<long long>(mGrace.count()));
        std::fflush(stderr);
        if (!mCleanup.isEmpty()) QDir(mCleanup).removeRecursively();
        std::_Exit(code);
    }

    // The number of a pending SIGTERM or SIGINT, 0 for none.
    int readSignal() {
        if (mSignals < 0) return 0;
        signalfd_siginfo info{};
        return read(mSignals, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info))
                   ? static_cast<int>(info.ssi_signo)
                   : 0;
    }

    std::string waitingFor() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mTimed ? mWhat : std::string("nothing (between waits)");
    }

    static double seconds(Clock::time_point since) {
        return std::chrono::duration<double>(Clock::now() - since).count();
    }

    const QString mCleanup;
    const std::chrono::seconds mGrace;
    int mSignals = -1;
    Clock::time_point mStart;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mFinished = false;
    bool mTimed = false;
    bool mAnnounce = false;
    std::string mWhat;
    Clock::time_point mSince;
    Clock::time_point mDeadline;
    std::string mLastEvent;
    Clock::time_point mLastEventAt;
    std::atomic<int> mCode{0};
    std::thread mWatcher;
};

}  // namespace bench
