#pragma once
// Calls a function every so many milliseconds on a worker thread of its own, until it is stopped,
// its owner drops the last shared pointer (noticed within one tick), or, for a one-shot timer, after
// the first call. Timers still running when the program ends are stopped and waited for then.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CTimer {
public:
    using Callback = std::function<void()>;

    // Empty pointer for an empty callback. `resolution` 0, 1, 2, 3 gives a tick of 1, 10, 100,
    // 1000 ms between looks at the clock (anything else: 1000). The first call comes `intervalMs`
    // after the start, each further one `intervalMs` after the previous. Throws std::system_error
    // when the OS refuses a thread.
    static std::shared_ptr<CTimer> Create(Callback callback, int intervalMs, bool oneShot, int resolution);

    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;
    ~CTimer();

    // Asks the thread to end; does not wait. May be called from the callback.
    void Stop();
    // Blocks until the thread has ended (no call is running or will come). Throws std::system_error
    // (resource_deadlock_would_occur) when called from the timer's own callback.
    void WaitStopped();
    bool IsStopped();

private:
    CTimer(Callback callback, int intervalMs, bool oneShot, int64_t tickMs);
    static void ThreadLoop(std::shared_ptr<CTimer> self);

    const bool oneShot;
    const int64_t tickMs;
    const int intervalMs;
    const Callback callback;
    std::mutex mutex;
    bool stopRequested = false;
    bool stopped = false;
    std::condition_variable condition;
    std::thread::id threadId;
};
