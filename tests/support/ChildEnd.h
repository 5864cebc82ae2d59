#pragma once
// The end of a test's forked child: what it writes on a pipe until it closes, and its status, both
// within a deadline, so a child that hangs fails its test instead of holding it.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

// What the other end of `fd` writes until it closes it (or ends) or `end` comes.
inline std::string ReadUntilClosed(int fd, std::chrono::steady_clock::time_point end) {
    std::string text;
    pollfd readable{fd, POLLIN, 0};
    while (std::chrono::steady_clock::now() < end && ::poll(&readable, 1, 100) >= 0) {
        if (!(readable.revents & (POLLIN | POLLHUP))) continue;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// Waits until `end` for the child's end and its status; a child still running then is killed and
// counts as hung (false).
inline bool WaitForChildEnd(pid_t child, int& status, std::chrono::steady_clock::time_point end) {
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == child) return true;
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
}

}  // namespace testsupport
