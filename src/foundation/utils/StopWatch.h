#pragma once
// Measures elapsed wall-clock milliseconds, for log lines. Made paused at zero; Start() resumes
// (leaving out the paused time) or, while running, restarts.

#include <cstdint>

class StopWatch {
public:
    StopWatch() = default;

    void Start();
    // Holds the elapsed time until the next Start().
    void Pause();
    int64_t ElapsedMs() const;
    bool IsPaused() const { return paused; }

    // The wall clock: seconds since the epoch times 1000 plus the current millisecond.
    static int64_t NowMs();

private:
    int64_t start = 0;
    int64_t pausedAt = 0;
    bool paused = true;
};
