#pragma once
// Runs a probe program as a child process and collects what it wrote.

#include <map>
#include <string>
#include <vector>

struct ProbeRun {
    std::string out;
    std::string err;
    int status = -1;  // exit status, -1 when it did not exit normally
};

// env entries are set in the child (an empty value unsets the variable).
ProbeRun RunProbe(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {});

// A fresh folder under the system temporary directory, removed with its contents at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }
    // The names of the folder's entries.
    std::vector<std::string> Entries() const;

private:
    std::string m_path;
};
