/*
 * Derives elapsed time from stored clock readings; nothing ticks in between.
 */
#include "src/foundation/utils/StopWatch.h"

#include <chrono>

int64_t StopWatch::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void StopWatch::Start() {
    const int64_t now = NowMs();
    if (paused) {
        paused = false;
        // Moves the start forward by the pause: start 100, paused at 150, resumed at 400 gives
        // 350, so 50 ms stay elapsed.
        start = now + start - pausedAt;
    } else {
        start = now;
    }
}

void StopWatch::Pause() {
    if (paused) return;
    pausedAt = NowMs();
    paused = true;
}

int64_t StopWatch::ElapsedMs() const {
    return paused ? pausedAt - start : NowMs() - start;
}
