/*
 * Runs a function in a forked child and stops it at each system call's entry and exit, where the
 * caller's look can let it go on, refuse the call or kill the child. Run forks, waits for the
 * child's own SIGSTOP, sets the trace options, then loops over waitpid until the child ends. The
 * destructor kills and reaps a child that Run left behind.
 */
#include "tests/support/process/SyscallStepper.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace {

long SyscallNumber(pid_t thread) {
#if defined(__x86_64__)
    user_regs_struct registers{};
    if (::ptrace(PTRACE_GETREGS, thread, nullptr, &registers) != 0) return -1;
    // orig_rax still holds the call's number at the exit, where rax already holds the result.
    return static_cast<long>(registers.orig_rax);
#else
    (void)thread;
    return -1;
#endif
}

// At a system-call entry: the kernel skips a call whose number is -1 and returns -ENOSYS.
void SkipSyscall(pid_t thread) {
#if defined(__x86_64__)
    user_regs_struct registers{};
    if (::ptrace(PTRACE_GETREGS, thread, nullptr, &registers) != 0) return;
    registers.orig_rax = static_cast<unsigned long long>(-1);
    ::ptrace(PTRACE_SETREGS, thread, nullptr, &registers);
#else
    (void)thread;
#endif
}

}  // namespace

SyscallStepper::SyscallStepper(std::function<void()> run) : body(std::move(run)) {}

SyscallStepper::~SyscallStepper() {
    if (child > 0) {
        ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, __WALL) > 0 || errno == EINTR) {
        }
    }
}

SyscallStepper::End SyscallStepper::Run(const std::function<Action(const Stop&)>& look) {
    child = ::fork();
    if (child < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        return End::Failed;
    }
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(120);
        ::raise(SIGSTOP);
        // Runs in the forked copy, so what body changes in ordinary memory stays there; _exit then
        // skips the exit handlers inherited from the parent.
        body();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        error = "the child did not stop at its start";
        return End::Failed;
    }
    // Every thread the child makes is traced as well; the child dies with the test.
    const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL;
    if (::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(options)) != 0) {
        error = std::string("ptrace: ") + std::strerror(errno);
        return End::Failed;
    }
    bool killed = false;
    const auto decide = [&](pid_t thread, const Stop& stop) {
        ++stops;
        const Action action = look(stop);
        if (action == Action::Kill) {
            killed = true;
            ::kill(child, SIGKILL);
        } else if (action == Action::Refuse && stop.entry) {
            SkipSyscall(thread);
        }
    };
    // The first look comes before body has started; a Kill here still enters the loop, which reaps
    // the child.
    decide(child, Stop{});
    std::map<pid_t, bool> inside;  // threads between a system call's entry and exit
    ::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    for (;;) {
        const pid_t thread = ::waitpid(-1, &status, __WALL);
        if (thread < 0) {
            if (errno == EINTR) continue;
            error = std::string("waitpid: ") + std::strerror(errno);
            return End::Failed;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            inside.erase(thread);
            if (thread != child) continue;  // one thread of many
            const bool exited = WIFEXITED(status);
            exitCode = exited ? WEXITSTATUS(status) : -1;
            child = -1;
            return killed || !exited ? End::Killed : End::Exited;
        }
        if (!WIFSTOPPED(status)) continue;
        int deliver = 0;
        const int signal = WSTOPSIG(status);
        const int event = status >> 16;
        // PTRACE_O_TRACESYSGOOD adds 0x80 to system-call stops: 5 | 0x80 is 133, while a plain
        // SIGTRAP stays 5 and is delivered below.
        if (signal == (SIGTRAP | 0x80)) {
            // Entry and exit stops look alike, so they are told apart by turns: a thread's flag
            // starts false, making its first stop an entry and the next an exit.
            const bool entry = !inside[thread];
            inside[thread] = entry;
            if (!killed) decide(thread, Stop{SyscallNumber(thread), entry});
        } else if (event != 0) {
            // A new thread was made (it starts traced, with a SIGSTOP of its own).
        } else if (signal != SIGSTOP) {
            // Without this the program would never get its own signals; SIGSTOP is held back
            // because new threads start with one.
            deliver = signal;
        }
        ::ptrace(PTRACE_SYSCALL, thread, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
}
