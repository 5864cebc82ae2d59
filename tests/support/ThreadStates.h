#pragma once
// The process's threads as /proc shows them, for tests that judge idle workers by their scheduling
// state instead of by a processor-time figure, which another program on a busy machine can push
// either way.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

// The ids of the process's threads.
inline std::set<std::string> ThreadIds() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

// A thread's scheduling state as /proc shows it: 'S' sleeping, 'R' running or runnable, '?' gone.
inline char ThreadState(const std::string& id) {
    std::ifstream stat("/proc/self/task/" + id + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return '?';
    // The name field is in parentheses and may hold spaces: the state follows its closing one.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return '?';
    return line[close + 2];
}

// Waits until every thread of the process but the caller sleeps (or has gone); returns the states
// last seen, empty when they all slept before the deadline. A thread that spins while idle stays
// runnable and keeps its letter in the answer.
inline std::string WaitUntilOtherThreadsSleep(std::chrono::seconds limit) {
    const std::string self = std::to_string(::syscall(SYS_gettid));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::string awake;
        for (const std::string& id : ThreadIds()) {
            if (id == self) continue;
            const char state = ThreadState(id);
            if (state != 'S' && state != '?') awake += id + ":" + state + " ";
        }
        if (awake.empty() || std::chrono::steady_clock::now() >= deadline) return awake;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace testsupport
