#pragma once
// An X server of the test's own: Xvfb on a free display number, read through -displayfd, with no
// window manager, ended with the object or with the thread that made it (a test killed at its
// time limit takes it along). The shared test display's root window may show other tests' windows.

#include <csignal>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>

namespace testsupport {

class OwnXvfb {
public:
    // `screen` as Xvfb takes it, e.g. "1920x1080x24". `display` stays empty when Xvfb did not start.
    explicit OwnXvfb(const std::string& screen) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        pid = ::fork();
        if (pid == 0) {
            // A test killed at its time limit takes its server along.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The test's own descriptors stay out of the server, except the one it reports on.
            for (int open = 3; open < 1024; ++open)
                if (open != fds[1]) ::close(open);
            // -noreset: every client that leaves (xdotool, a screenshot tool) would otherwise reset
            // it, dropping the program's own connection if it came at that moment.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char buffer[32] = {};
        size_t used = 0;
        while (used < sizeof buffer - 1) {
            const ssize_t n = ::read(fds[0], buffer + used, sizeof buffer - 1 - used);
            if (n <= 0) break;
            used += static_cast<size_t>(n);
            if (buffer[used - 1] == '\n') break;
        }
        ::close(fds[0]);
        if (used > 0) display = ":" + QString::fromLatin1(buffer).trimmed();
    }
    ~OwnXvfb() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    OwnXvfb(const OwnXvfb&) = delete;
    OwnXvfb& operator=(const OwnXvfb&) = delete;

    pid_t pid = -1;
    QString display;
};

}  // namespace testsupport
