/*
 * Runs a program in a forked child whose output and error streams go to files in a scratch folder,
 * then waits and reads both back. Using files instead of pipes means a child with much output
 * cannot block on a full pipe while the parent waits.
 */
#include "ProbeProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pmprobetestXXXXXX").string();
    // mkdtemp replaces the X characters in place, hence the writable buffer. On failure m_path
    // stays empty.
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    // The overload with an error code is used because an exception leaving a destructor would end
    // the program.
    if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
}

// Throws if the folder cannot be opened. The order of the names is unspecified.
std::vector<std::string> ScratchFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

ProbeRun RunProbe(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env) {
    ScratchFolder capture;
    const std::string outPath = capture.Path() + "/out";
    const std::string errPath = capture.Path() + "/err";
    ProbeRun run;
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // Changed after the fork, so the test process keeps its own environment.
        for (const auto& [name, value] : env) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        // execv needs a null pointer to mark the end of the arguments.
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and buffered output inherited
        // from the test process.
        _exit(127);
    }
    int status = 0;
    // A failed fork or a child ended by a signal leaves the status at -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = ReadAll(outPath);
    run.err = ReadAll(errPath);
    return run;
}
