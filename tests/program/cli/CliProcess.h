#pragma once
// pixelmend-cli (or another program) in a child process: its standard output read line by line as
// it comes, its standard error collected, its exit status waited on with a time-out.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

class CliProcess {
public:
    // Starts `program` with `arguments`; `environment` adds to or replaces the test's variables.
    CliProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment = {});
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // The next line of standard output (without its newline); false at its end or the time-out.
    bool ReadLine(std::string& line, std::chrono::milliseconds timeout);
    void Signal(int number);
    // Closes this end of the standard output, as a reader that has gone (head) does: the child's
    // next write to it fails with SIGPIPE.
    void CloseOutput();
    // The exit code (128 + signal for a killed child); -1 when it did not end in time (then killed).
    int Wait(std::chrono::milliseconds timeout);
    // Everything written to standard output (lines not read yet included) and standard error.
    const std::string& Output();
    const std::string& Errors();
    pid_t Pid() const { return pid; }

    // Runs to its end (at most `timeout`), collecting both streams.
    static int Run(const std::string& program, const std::vector<std::string>& arguments, std::string& output,
                   std::string& errors, const std::map<std::string, std::string>& environment = {},
                   std::chrono::milliseconds timeout = std::chrono::minutes(5));
    // The program's scratch folders ("pixelmend-cli-XXXXXX") in a temporary folder.
    static std::vector<std::string> ScratchFolders(const std::string& folder);

private:
    void Pump(std::chrono::milliseconds timeout);

    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
    int status = -1;
    bool ended = false;
    std::string output;
    std::string pending;
    std::string errors;
};
