#pragma once
// Collects the log lines written while it lives (level and text), for the effect tests.

#include <mutex>
#include <string>
#include <vector>

#include "platform/log/CLog.h"

class LogLines {
public:
    LogLines() {
        CLogSetLogFunc([this](const CLogRecord& record) {
            std::lock_guard lock(mMutex);
            mRecords.push_back(record);
        });
    }
    ~LogLines() { CLogSetLogFunc(nullptr); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // Lines at the level whose text contains `text`.
    int Count(int level, const std::string& text) const {
        std::lock_guard lock(mMutex);
        int count = 0;
        for (const CLogRecord& record : mRecords) {
            if (static_cast<int>(record.level) == level && record.message.find(text) != std::string::npos)
                ++count;
        }
        return count;
    }
    std::vector<CLogRecord> Records() const {
        std::lock_guard lock(mMutex);
        return mRecords;
    }

private:
    mutable std::mutex mMutex;
    std::vector<CLogRecord> mRecords;
};
