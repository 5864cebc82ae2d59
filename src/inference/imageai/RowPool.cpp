#include "src/inference/imageai/RowPool.h"

#include <sched.h>

#include <algorithm>

namespace {

// The loop state is one word: the loop's generation in the high bits, the next unclaimed item in the
// low ones, so a worker that wakes late for a finished loop can never claim items of the next.
constexpr int kIndexBits = 40;
constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;
constexpr uint64_t kGenerationMask = (uint64_t{1} << (64 - kIndexBits)) - 1;

int UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace

RowPool::RowPool(int count) : threads(count > 0 ? count : UsableCpus()) {}

RowPool::~RowPool() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers) worker.join();
}

void RowPool::StartWorkers() {
    workers.reserve(static_cast<size_t>(threads - 1));
    for (int i = 1; i < threads; ++i) workers.emplace_back([this] { Work(); });
}

void RowPool::Run(int64_t count, const std::function<void(int64_t, int64_t)>& body, int64_t serialBelow) {
    if (count <= 0) return;
    if (threads <= 1 || count < serialBelow || static_cast<uint64_t>(count) > kIndexMask) {
        body(0, count);
        return;
    }
    std::lock_guard<std::mutex> run(runMutex);
    if (workers.empty()) StartWorkers();
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++generation;
        job = &body;
        jobCount = count;
        // A few ranges per thread: small enough that a thread held up elsewhere leaves its share to
        // the others, large enough that claiming them costs nothing.
        chunk = std::max<int64_t>(1, count / (static_cast<int64_t>(threads) * 4));
        completed = 0;
        state.store((generation & kGenerationMask) << kIndexBits, std::memory_order_release);
    }
    wake.notify_all();
    TakeRanges();
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return completed == jobCount; });
    job = nullptr;
}

void RowPool::Work() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping) return;
            seen = generation;
        }
        TakeRanges();
    }
}

void RowPool::TakeRanges() {
    // What this thread claims belongs to the loop it read under the mutex; Run cannot return (and
    // the loop's body cannot go) before every claimed range has been counted as completed.
    const std::function<void(int64_t, int64_t)>* body = nullptr;
    int64_t count = 0;
    int64_t size = 1;
    uint64_t mine = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        body = job;
        count = jobCount;
        size = chunk;
        mine = generation & kGenerationMask;
    }
    if (body == nullptr) return;
    uint64_t current = state.load(std::memory_order_acquire);
    for (;;) {
        if ((current >> kIndexBits) != mine) return;
        const int64_t first = static_cast<int64_t>(current & kIndexMask);
        if (first >= count) return;
        const int64_t end = std::min(count, first + size);
        const uint64_t claimed = (current & ~kIndexMask) | static_cast<uint64_t>(end);
        if (!state.compare_exchange_weak(current, claimed, std::memory_order_acq_rel,
                                         std::memory_order_acquire))
            continue;
        (*body)(first, end);
        {
            std::lock_guard<std::mutex> lock(mutex);
            completed += end - first;
            if (completed == count) finished.notify_all();
        }
        current = state.load(std::memory_order_acquire);
    }
}
