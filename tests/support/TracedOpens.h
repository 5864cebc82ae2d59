#pragma once
// The files a command opens, as strace sees every open of it and its threads: each with the path it
// was opened by and the file that path led to (strace -y). A reader outside the code under test,
// which also tells the opens made through a held descriptor's /proc/self/fd path and, unlike
// inotify, never folds two opens of one file into one.

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace testsupport {

struct TracedOpen {
    std::string path;  // as the program opened it
    std::string file;  // the file it led to
};

// Runs the shell command line `command` under strace, its trace kept in the folder `traceFolder`
// (one file a thread, so no open is split between lines). False, with what went wrong in `error`,
// when strace or the command failed; a failed open is no open and is not listed.
inline bool TraceOpens(const std::string& command, const std::string& traceFolder,
                       std::vector<TracedOpen>& opens, std::string& error) {
    namespace fs = std::filesystem;
    opens.clear();
    fs::remove_all(traceFolder);
    fs::create_directories(traceFolder);
    // LeakSanitizer cannot run under ptrace and would fail the traced program at its exit; the
    // program's leaks are checked in its own untraced runs.
    const std::string line = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-} detect_leaks=0\" strace -f -ff -qq -y "
                             "-e trace=open,openat -o '" +
                             traceFolder + "/t' " + command;
    const int status = std::system(line.c_str());
    if (status != 0) {
        error = "\"" + line + "\" ended with status " + std::to_string(status);
        return false;
    }
    static const std::regex kOpen(R"re(^open(at)?\((?:[^,]*, )?"([^"]*)", .*\) = [0-9]+<(.*)>$)re");
    for (const auto& entry : fs::directory_iterator(traceFolder)) {
        std::ifstream in(entry.path());
        for (std::string text; std::getline(in, text);) {
            std::smatch match;
            if (std::regex_match(text, match, kOpen)) opens.push_back({match[2].str(), match[3].str()});
        }
    }
    if (opens.empty()) {
        error = "strace listed no open of \"" + command + "\"";
        return false;
    }
    return true;
}

// This program's own file, to run it again as the traced command.
inline std::string OwnProgram() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace testsupport
