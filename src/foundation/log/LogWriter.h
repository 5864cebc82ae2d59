#pragma once
// Holds the logger's state (open file, sink, console flag) behind one mutex so lines from many
// threads never interleave. Only the CLog functions use it.

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "src/foundation/log/CLog.h"

class LogWriter {
public:
    static LogWriter& Instance();

    bool Start(const std::string& folder);
    void Stop();
    void SetSink(CLogFunc func);
    void SetObserver(CLogFunc func);
    void SetMinLevel(int level) { mMinLevel.store(level); }
    int MinLevel() const { return mMinLevel.load(); }
    void Write(int level, const char* file, int line, std::string message);
    std::string FilePath();

private:
    LogWriter();
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    std::mutex mMutex;
    std::FILE* mFile = nullptr;
    std::string mPath;
    CLogFunc mSink;
    CLogFunc mObserver;
    std::atomic<int> mMinLevel{LOGLEVEL_DEBUG};
    bool mConsole = false;
};
