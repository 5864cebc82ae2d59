#pragma once
// The process logger's records captured for a test: from construction to destruction every record
// the logger hands out is kept (the logger has one sink, so one capture at a time). Lookups by part
// of a message (Contains, Count), by the whole message (Has, CountExact), by its start (CountPrefix)
// or by level alone (CountAt); a level of -1 stands for every level. Thread-safe: loggers on other
// threads may write while the test reads.

#include <mutex>
#include <string>
#include <vector>

#include "src/foundation/log/CLog.h"

namespace testsupport {

class LogCapture {
public:
    LogCapture() {
        CLogSetLogFunc([this](const CLogRecord& record) {
            std::lock_guard<std::mutex> lock(mutex);
            records.push_back(record);
        });
    }
    ~LogCapture() { CLogSetLogFunc(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<CLogRecord> Records(int level = -1) const {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<CLogRecord> found;
        for (const CLogRecord& record : records)
            if (Matches(record, level)) found.push_back(record);
        return found;
    }
    std::vector<std::string> Messages(int level = -1) const {
        std::vector<std::string> found;
        for (const CLogRecord& record : Records(level)) found.push_back(record.message);
        return found;
    }
    // Every record as written to the log file, one a line.
    std::string All() const {
        std::string text;
        for (const CLogRecord& record : Records()) {
            text += record.formatted;
            text += '\n';
        }
        return text;
    }

    bool Contains(const std::string& part, int level = -1) const { return Count(part, level) > 0; }
    int Count(const std::string& part, int level = -1) const {
        int found = 0;
        for (const CLogRecord& record : Records(level))
            found += record.message.find(part) != std::string::npos;
        return found;
    }
    int Count(LOGLEVEL level, const std::string& part) const { return Count(part, static_cast<int>(level)); }
    bool Has(const std::string& message, int level = -1) const { return CountExact(message, level) > 0; }
    int CountExact(const std::string& message, int level = -1) const {
        int found = 0;
        for (const CLogRecord& record : Records(level)) found += record.message == message;
        return found;
    }
    int CountExact(LOGLEVEL level, const std::string& message) const {
        return CountExact(message, static_cast<int>(level));
    }
    int CountPrefix(LOGLEVEL level, const std::string& prefix) const {
        int found = 0;
        for (const CLogRecord& record : Records(static_cast<int>(level)))
            found += record.message.compare(0, prefix.size(), prefix) == 0;
        return found;
    }
    int CountAt(LOGLEVEL level) const { return static_cast<int>(Records(static_cast<int>(level)).size()); }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        records.clear();
    }

private:
    static bool Matches(const CLogRecord& record, int level) {
        return level < 0 || static_cast<int>(record.level) == level;
    }

    mutable std::mutex mutex;
    std::vector<CLogRecord> records;
};

}  // namespace testsupport
