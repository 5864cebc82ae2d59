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

#include "platform/log/CLog.h"

namespace hwtest {

class CapturedLog {
public:
    CapturedLog() {
        CLogSetLogFunc([this](const CLogRecord& record) {
            std::lock_guard<std::mutex> lock(mutex);
            records.push_back(record);
        });
    }
    ~CapturedLog() { CLogSetLogFunc(nullptr); }

    std::vector<std::string> messages() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        for (auto& record : records) out.push_back(record.message);
        return out;
    }
    bool has(const std::string& message) {
        auto all = messages();
        return std::find(all.begin(), all.end(), message) != all.end();
    }
    bool hasPart(const std::string& part) {
        for (auto& message : messages())
            if (message.find(part) != std::string::npos) return true;
        return false;
    }
    // Position of the first message equal to `message`, -1 when absent.
    int indexOf(const std::string& message) {
        auto all = messages();
        auto it = std::find(all.begin(), all.end(), message);
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    }
    std::vector<CLogRecord> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return records;
    }

private:
    std::mutex mutex;
    std::vector<CLogRecord> records;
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
