#include "src/foundation/utils/CTimer.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SecureThread.h"
#include "src/foundation/utils/StopWatch.h"

namespace {

thread_local bool onTimerThread = false;

// The timers whose threads still run. At exit it stops them and waits for their threads, so no
// timer thread runs on while the program's static objects are destroyed.
class RunningTimers {
public:
    ~RunningTimers() {
        std::unique_lock<std::mutex> lock(mutex);
        for (const std::weak_ptr<CTimer>& weak : timers) {
            if (std::shared_ptr<CTimer> timer = weak.lock()) timer->Stop();
        }
        // exit() called from a timer callback: that thread cannot be waited for.
        const size_t self = onTimerThread ? 1 : 0;
        finished.wait(lock, [&] { return threads <= self; });
    }

    void Add(const std::shared_ptr<CTimer>& timer) {
        std::lock_guard<std::mutex> lock(mutex);
        std::erase_if(timers, [](const std::weak_ptr<CTimer>& weak) { return weak.expired(); });
        timers.push_back(timer);
        ++threads;
    }

    // Called by a timer thread as its last step, after it let go of its timer.
    void ThreadEnded() {
        std::lock_guard<std::mutex> lock(mutex);
        --threads;
        finished.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<std::weak_ptr<CTimer>> timers;
    size_t threads = 0;
};

RunningTimers& Running() {
    static RunningTimers running;
    return running;
}

int64_t TickForResolution(int resolution) {
    switch (resolution) {
        case 0:
            return 1;
        case 1:
            return 10;
        case 2:
            return 100;
        default:
            return 1000;
    }
}

}  // namespace

CTimer::CTimer(Callback callback, int intervalMs, bool oneShot, int64_t tickMs)
    : oneShot(oneShot), tickMs(tickMs), intervalMs(intervalMs), callback(std::move(callback)) {}

CTimer::~CTimer() = default;

std::shared_ptr<CTimer> CTimer::Create(Callback callback, int intervalMs, bool oneShot, int resolution) {
    if (!callback) return nullptr;
    std::shared_ptr<CTimer> timer(
        new CTimer(std::move(callback), intervalMs, oneShot, TickForResolution(resolution)));
    RunningTimers& running = Running();
    running.Add(timer);
    try {
        std::thread(&CTimer::ThreadLoop, timer).detach();
    } catch (...) {
        running.ThreadEnded();
        throw;
    }
    return timer;
}

void CTimer::Stop() {
    std::lock_guard<std::mutex> lock(mutex);
    stopRequested = true;
    // Wakes the thread from its tick sleep, so a stop (and the wait at exit) takes no full tick.
    condition.notify_all();
}

void CTimer::WaitStopped() {
    std::unique_lock<std::mutex> lock(mutex);
    if (!stopped && threadId == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    condition.wait(lock, [this] { return stopped; });
}

bool CTimer::IsStopped() {
    std::lock_guard<std::mutex> lock(mutex);
    return stopped;
}

void CTimer::ThreadLoop(std::shared_ptr<CTimer> self) {
    onTimerThread = true;
    SetThreadName("Timer");
    CTimer& timer = *self;
    // A negative interval is taken as 0: a call on every tick.
    const uint64_t interval = static_cast<uint64_t>(std::max(timer.intervalMs, 0));
    int64_t last = StopWatch::NowMs();

    std::unique_lock<std::mutex> lock(timer.mutex);
    timer.threadId = std::this_thread::get_id();
    while (!timer.stopRequested) {
        // Only this thread still holds the timer: its owner has let go of it.
        if (self.use_count() < 2) break;
        lock.unlock();
        const int64_t now = StopWatch::NowMs();
        // Unsigned on purpose: a wall clock set back gives a huge difference, so the call is not
        // held up until the clock catches up again.
        if (static_cast<uint64_t>(now - last) >= interval) {
            try {
                timer.callback();
            } catch (const std::exception& e) {
                LOG_ERROR("Timer callback failed: %s", e.what());
            } catch (...) {
                LOG_ERROR("Timer callback failed with an unknown exception");
            }
            if (timer.oneShot) {
                lock.lock();
                break;
            }
            last = now;
        }
        lock.lock();
        if (timer.stopRequested) break;
        timer.condition.wait_for(lock, std::chrono::milliseconds(timer.tickMs),
                                 [&] { return timer.stopRequested; });
    }
    timer.stopped = true;
    timer.condition.notify_all();
    lock.unlock();

    self.reset();
    Running().ThreadEnded();
}
