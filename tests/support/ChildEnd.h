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

// A forked child that reports on a pipe: `body` runs in the child with the pipe's write end and the
// child ends with _exit(0) should it return; the parent keeps the pid and the read end (both -1 when
// the pipe or the fork failed).
struct ReportingChild {
    pid_t pid = -1;
    int reports = -1;
};

template <typename Body>
ReportingChild ForkReporting(Body&& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        body(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// What a reporting child wrote until it closed the pipe, and how it ended, both within `end`.
struct ChildEnding {
    std::string reports;
    int status = 0;
    bool ended = false;  // false: still running at `end`, so killed (hung)
};

inline ChildEnding AwaitChild(const ReportingChild& child, std::chrono::steady_clock::time_point end) {
    ChildEnding ending;
    ending.reports = ReadUntilClosed(child.reports, end);
    ::close(child.reports);
    ending.ended = WaitForChildEnd(child.pid, ending.status, end);
    return ending;
}

}  // namespace testsupport
