/*
 * Starts a child through fork and execve with both output streams on pipes, and gathers what it
 * writes into strings. Nothing reads in the background: the pipes are emptied only while ReadLine
 * or Wait runs, both through Pump, so Output and Errors hold what those calls have read so far. A
 * descriptor of -1 marks a closed stream, and `ended` marks a child already reaped, whose pid must
 * not be signalled again.
 */
#include "tests/program/cli/CliProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

CliProcess::CliProcess(const std::string& program, const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment) {
    int out[2], err[2];
    // O_CLOEXEC drops the pipe ends at execve, while the dup2 copies on 1 and 2 stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // An empty value removes the variable: {"DISPLAY", ""} starts the child without DISPLAY.
    for (const auto& [key, value] : environment) {
        if (value.empty())
            variables.erase(key);
        else
            variables[key] = value;
    }
    std::vector<std::string> envText;
    for (const auto& [key, value] : variables) envText.push_back(key + "=" + value);
    // These point into `args` and `envText`, which must not change from here until execve.
    std::vector<char*> argv, envp;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);
    // The child leads its own process group, so that kill(-pid) also reaches its descendants
    // there. A failed execve shows as exit code 127.
    pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::setpgid(0, 0);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    outFd = out[0];
    errFd = err[0];
}

CliProcess::~CliProcess() {
    if (pid > 0 && !ended) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    if (outFd >= 0) ::close(outFd);
    if (errFd >= 0) ::close(errFd);
}

void CliProcess::Pump(std::chrono::milliseconds timeout) {
    // poll ignores negative descriptors, so a closed stream needs no special case.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return;
    char buffer[8192];
    for (int i = 0; i < 2; ++i) {
        // POLLHUP can come without POLLIN; the read then returns 0 and the stream is closed here.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got <= 0) {
            ::close(fds[i].fd);
            (i == 0 ? outFd : errFd) = -1;
            continue;
        }
        // `output` keeps everything, while ReadLine consumes `pending`.
        if (i == 0) {
            output.append(buffer, static_cast<size_t>(got));
            pending.append(buffer, static_cast<size_t>(got));
        } else {
            errors.append(buffer, static_cast<size_t>(got));
        }
    }
}

bool CliProcess::ReadLine(std::string& line, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto newline = pending.find('\n');
        if (newline != std::string::npos) {
            line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            return true;
        }
        // Tested after the search, so buffered lines are still returned past the deadline or the
        // stream's end. Of "a\nb" only "a" is returned; "b" stays visible in Output.
        if (outFd < 0 || std::chrono::steady_clock::now() >= end) return false;
        Pump(std::chrono::milliseconds(100));
    }
}

void CliProcess::Signal(int number) {
    if (pid > 0 && !ended) ::kill(pid, number);
}

void CliProcess::CloseOutput() {
    if (outFd < 0) return;
    ::close(outFd);
    outFd = -1;
}

int CliProcess::Wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!ended) {
        // Drained before waiting, as a child blocked on a full pipe would never exit.
        while (outFd >= 0 || errFd >= 0) {
            if (std::chrono::steady_clock::now() >= end) break;
            Pump(std::chrono::milliseconds(100));
        }
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // A later Wait skips the loop and decodes the stored status: 137 if SIGKILL ended the
            // child, not -1.
            ended = true;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // SIGTERM (15) gives 143, as in a shell.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

const std::string& CliProcess::Output() {
    return output;
}

const std::string& CliProcess::Errors() {
    return errors;
}

int CliProcess::Run(const std::string& program, const std::vector<std::string>& arguments,
                    std::string& output, std::string& errors,
                    const std::map<std::string, std::string>& environment,
                    std::chrono::milliseconds timeout) {
    CliProcess process(program, arguments, environment);
    const int code = process.Wait(timeout);
    output = process.Output();
    errors = process.Errors();
    return code;
}

std::vector<std::string> CliProcess::ScratchFolders(const std::string& folder) {
    std::vector<std::string> found;
    // Looks at direct entries only, and throws if the folder cannot be opened.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("pixelmend-cli-", 0) == 0) found.push_back(entry.path().string());
    return found;
}
