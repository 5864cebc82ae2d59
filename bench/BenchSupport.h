#pragma once
// What the GL benchmarks against a host peer share: the best-of-n timing, the heading that names the
// frame and this machine's threads, and the line comparing one of our times with its peer's.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace bench {

// The best of `runs` runs after one warm-up, in milliseconds.
inline double BestMs(int runs, const std::function<void()>& work) {
    work();
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// The frame size, the hardware threads and llvmpipe's thread setting, which decides the GL figures.
inline void PrintFrameHeading(int width, int height) {
    const char* lpThreads = std::getenv("LP_NUM_THREADS");
    std::printf("frame %dx%d, %u hardware threads, LP_NUM_THREADS=%s\n", width, height,
                std::thread::hardware_concurrency(), lpThreads ? lpThreads : "(unset)");
}

// One line: our time, the peer's and the ratio of ours to theirs. The column widths keep one
// program's lines aligned.
inline void ReportRatio(const char* what, double ours, const char* peer, double theirs, int whatColumn,
                        int peerColumn) {
    std::printf("%-*s %9.1f ms   %-*s %9.1f ms   ratio %.2f\n", whatColumn, what, ours, peerColumn, peer,
                theirs, ours / theirs);
}

}  // namespace bench
