#pragma once
// Runs a function in a child process that stops at every system call (ptrace, its threads too), so
// a test can look at the disk between any two system calls of the code under test, kill it at the
// moment it chooses (what a crash there would leave), or make a call fail as on a file system that
// lacks it.

#include <sys/types.h>

#include <functional>
#include <string>

class SyscallStepper {
public:
    enum class End { Exited, Killed, Failed };
    // One stop of a thread: the system call's number (-1 for the child's first stop) and whether
    // the thread is entering or leaving it.
    struct Stop {
        long number = -1;
        bool entry = false;
    };
    // What the stopped thread does next. Refuse, at an entry: the call is skipped and fails with
    // ENOSYS (x86-64 only; elsewhere it goes on).
    enum class Action { Go, Kill, Refuse };

    // Nothing runs until Run.
    explicit SyscallStepper(std::function<void()> body);
    ~SyscallStepper();
    SyscallStepper(const SyscallStepper&) = delete;
    SyscallStepper& operator=(const SyscallStepper&) = delete;

    // Forks and runs the body in the child (which then exits with 0). `look` is called once the
    // child has started and at every system-call entry and exit of any of its threads, while that
    // thread waits. Returns how the child ended; Failed with Error() when it could not be traced.
    End Run(const std::function<Action(const Stop&)>& look);
    // The child's exit code after End::Exited.
    int ExitCode() const { return exitCode; }
    // How often `look` was called.
    long Stops() const { return stops; }
    const std::string& Error() const { return error; }

private:
    std::function<void()> body;
    pid_t child = -1;
    int exitCode = -1;
    long stops = 0;
    std::string error;
};
