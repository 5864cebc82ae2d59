#pragma once
// What the hardware tests share: a captured log, a temporary program folder with files and
// shell-script probes, and a JSON adapter list.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/foundation/log/CLog.h"
#include "tests/support/LogCapture.h"

namespace hwtest {

// The shared log capture, with the names the hardware tests ask it by.
class CapturedLog : public testsupport::LogCapture {
public:
    std::vector<std::string> messages() { return Messages(); }
    bool has(const std::string& message) { return Has(message); }
    bool hasPart(const std::string& part) { return Contains(part); }
    // Position of the first message equal to `message`, -1 when absent.
    int indexOf(const std::string& message) {
        const auto all = messages();
        const auto it = std::find(all.begin(), all.end(), message);
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    }
    std::vector<CLogRecord> all() { return Records(); }
};

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pm_hw_XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(path, error);
    }
    std::string file(const std::string& name, const std::string& content = std::string()) const {
        const std::string full = path + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << content;
        return full;
    }
    // A shell script that prints `output` with printf (escapes allowed) and exits with `code`.
    std::string script(const std::string& name, const std::string& body) const {
        const std::string full = file(name, "#!/bin/sh\n" + body + "\n");
        ::chmod(full.c_str(), 0755);
        return full;
    }
    std::string path;
};

}  // namespace hwtest
