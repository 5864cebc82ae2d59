#pragma once
// What the benchmarks share: times since a start, the median and the best-of-n timing, the load
// average the figures were taken at, and for the
// GL benchmarks against a host peer the heading that names the frame and this machine's threads and
// the line comparing one of our times with its peer's.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// The 1, 5 and 15 minute load averages, as /proc/loadavg gives them.
inline std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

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
