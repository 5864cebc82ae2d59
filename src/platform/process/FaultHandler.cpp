/*
 * Prepares everything a crash report needs while the process is healthy, then writes it from a
 * signal handler. install fills static path buffers and registers onSignal for the fatal signals;
 * onTerminate reaches the same handler through abort. The handler first checks whether the X
 * connection is gone, then writes the report, starts the reporter and raises the signal again with
 * its default action. It must not allocate or lock, so its helpers use only fixed buffers and
 * system calls.
 */
#include "src/platform/process/FaultHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

constexpr size_t kPathCapacity = 4096;
constexpr size_t kAltStackSize = 64 * 1024;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Prepared at installation; the handler only reads them.
char gReportPath[kPathCapacity];
char gLogPath[kPathCapacity];
char gExePath[kPathCapacity];
char gReporterArg[] = "Crash Reporter";
// Points at the static buffers themselves, so paths replaced by a later install reach execv
// without rebuilding the array. The closing nullptr is required by execv.
char* gArgv[5] = {gExePath, gReporterArg, gReportPath, gLogPath, nullptr};
// Set by the first fault and not cleared, so a different signal raised while the report is being
// written skips straight to the default action.
volatile sig_atomic_t gHandling = 0;
volatile sig_atomic_t gWindowSystemSocket = -1;
bool gInstalled = false;
alignas(16) char gAltStack[kAltStackSize];

// Keeps at most 4095 bytes and always adds the terminating zero.
void copyText(char* target, const std::string& text) {
    const size_t length = text.size() < kPathCapacity - 1 ? text.size() : kPathCapacity - 1;
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

// write may take only part of the text, so the rest is sent in further rounds. An error ends the
// loop, since the handler has no way to recover.
void writeText(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Fills the buffer from the end, because division yields the lowest digit first: 255 in base 16
// gives 'f', then 'f'. The do loop makes 0 print as "0", and a 64-bit value needs at most 20
// decimal digits.
void writeNumber(int fd, unsigned long long value, unsigned base) {
    char buffer[32];
    size_t pos = sizeof buffer;
    buffer[--pos] = '\0';
    do {
        const unsigned digit = static_cast<unsigned>(value % base);
        buffer[--pos] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0 && pos > 0);
    writeText(fd, buffer + pos);
}

const char* signalName(int signalNumber) {
    switch (signalNumber) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// Whether the X server has closed the connection on `fd`, waiting up to `waitMs` for it (poll is
// async-signal-safe; events waiting to be read do not wake it).
bool windowSystemGone(int fd, int waitMs) {
    // poll ignores a negative descriptor and would just sit out the whole wait.
    if (fd < 0) return false;
    pollfd peer{fd, POLLRDHUP, 0};
    // POLLNVAL is not among the tested bits, so a descriptor this process has closed does not
    // count as a lost server.
    return ::poll(&peer, 1, waitMs) == 1 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace

std::string FaultHandler::reportPath(const std::string& logFolder, const std::string& timeText) {
    return logFolder + "/" + timeText + ".dmp";
}

std::string FaultHandler::installedReportPath() {
    // Empty until install has succeeded, as the static buffer starts zeroed.
    return gReportPath;
}

bool FaultHandler::install(const std::string& report, const std::string& logPath,
                           const std::string& reporterExe) {
    // Checked before anything is copied, so a path that is too long leaves the earlier paths as
    // they were.
    if (report.size() >= kPathCapacity || logPath.size() >= kPathCapacity) return false;
    copyText(gReportPath, report);
    copyText(gLogPath, logPath);
    if (!reporterExe.empty()) {
        copyText(gExePath, reporterExe);
    } else {
        // readlink adds no terminating zero, hence the capacity less one and the explicit end on
        // the next line.
        const ssize_t n = ::readlink("/proc/self/exe", gExePath, kPathCapacity - 1);
        gExePath[n > 0 ? n : 0] = '\0';
        if (n <= 0) copyText(gExePath, "/proc/self/exe");
    }
    if (gInstalled) return true;

    const char* team = std::getenv("BREVANTI_TEST_TEAM");
    if (!team || std::strcmp(team, "1") != 0) {
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    }

    // backtrace loads its unwinder on first use; doing that here keeps the handler free of it.
    void* frames[4];
    ::backtrace(frames, 4);

    // A stack overflow leaves no room on the normal stack, so the handler needs this one to run at
    // all.
    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = reinterpret_cast<void (*)(int, siginfo_t*, void*)>(&FaultHandler::onSignal);
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int signalNumber : kSignals) ::sigaction(signalNumber, &action, nullptr);
    std::set_terminate(&FaultHandler::onTerminate);
    gInstalled = true;
    return true;
}

void FaultHandler::onTerminate() {
    // The SIGABRT handler writes the report.
    std::abort();
}

void FaultHandler::onSignal(int signalNumber, void* rawInfo, void*) {
    auto* info = static_cast<siginfo_t*>(rawInfo);
    // The report is written once; every fault, first or later, goes on to the default action
    // below.
    if (gHandling == 0) {
        gHandling = 1;
        if (windowSystemGone(gWindowSystemSocket, 300)) {
            writeText(STDERR_FILENO, "The X11 connection was closed by the server before ");
            writeText(STDERR_FILENO, signalName(signalNumber));
            writeText(STDERR_FILENO, ": ending at once\n");
            ::_exit(EXIT_FAILURE);
        }
        // O_NOFOLLOW makes open fail if the report path is a symbolic link. Without a descriptor
        // neither report nor reporter follows.
        const int fd = ::open(gReportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            writeText(fd, "Nuvrel Pixelmend crash report\nsignal: ");
            writeText(fd, signalName(signalNumber));
            writeText(fd, " (");
            writeNumber(fd, static_cast<unsigned long long>(signalNumber), 10);
            writeText(fd, ")\naddress: 0x");
            // si_addr is the faulting address for signals such as SIGSEGV.
            writeNumber(fd, info ? reinterpret_cast<unsigned long long>(info->si_addr) : 0ull, 16);
            writeText(fd, "\nprocess: ");
            writeNumber(fd, static_cast<unsigned long long>(::getpid()), 10);
            writeText(fd, "\nlog: ");
            writeText(fd, gLogPath);
            writeText(fd, "\nstack:\n");
            void* frames[64];
            const int count = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, count, fd);
            ::close(fd);
            // Only a written report is worth a reporter. _Fork, not fork: fork runs the fork
            // preparations (the allocator's arena locks, libraries' atfork handlers), which hang for
            // good when the faulting thread holds one of those locks, as it does in a crash inside malloc.
            const pid_t child = ::_Fork();
            // If execv fails, _exit leaves the child without running the exit handlers and static
            // destructors copied from the parent.
            if (child == 0) {
                ::execv(gExePath, gArgv);
                ::_exit(127);
            }
        }
    }
    // Restoring the default action first keeps raise from entering this handler again. The signal
    // is blocked while its handler runs, so it takes effect on return and the parent sees the real
    // signal as the cause of death.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
    ::raise(signalNumber);
}

void FaultHandler::setWindowSystemSocket(int fd) {
    // The type is volatile sig_atomic_t, so a handler interrupting this store sees either the old
    // or the new value.
    gWindowSystemSocket = fd;
}
