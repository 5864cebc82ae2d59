#pragma once
// Worker threads for the pixel loops that run between model runs (layout conversions, blends). Idle
// workers block on a condition variable instead of spinning, so while the inference runtime's own
// threads work they take no processor time from them (OpenMP's idle threads spin for milliseconds
// after every region). One loop at a time: a second caller waits for the first to finish.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class RowPool {
public:
    // `threads` loops run on at most that many threads, the caller's included; 0 or less: the CPUs
    // of the process's affinity mask. Workers start on the first loop that needs them.
    explicit RowPool(int threads = 0);
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    // Calls body(first, end) over consecutive ranges that together make [0, count), on the calling
    // thread and the workers; returns when every range is done. Ranges are handed out as threads
    // come free, so a thread held up by other work on the machine delays only its own range. `body`
    // must not throw. Fewer than `serialBelow` items run on the calling thread alone.
    void Run(int64_t count, const std::function<void(int64_t first, int64_t end)>& body,
             int64_t serialBelow = 2);

    int Threads() const { return threads; }

private:
    void StartWorkers();
    void Work();
    // Takes ranges of the current loop until none is left.
    void TakeRanges();

    const int threads;
    std::mutex runMutex;  // one loop at a time

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::vector<std::thread> workers;
    bool stopping = false;
    uint64_t generation = 0;
    // The current loop (null between loops), its size, range size and items done; under `mutex`.
    const std::function<void(int64_t, int64_t)>* job = nullptr;
    int64_t jobCount = 0;
    int64_t chunk = 1;
    int64_t completed = 0;
    // The loop's generation and its next unclaimed item (see RowPool.cpp).
    std::atomic<uint64_t> state{0};
};
