/*
 * Turns each log call into one stamped line and sends it to the sink, or without one to the open
 * file and, if enabled, stderr. The line is built before the mutex is taken; the mutex then covers
 * the file, the path and both callbacks. The observer runs last, after the mutex is released.
 */
#include "src/foundation/log/LogWriter.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

// Cuts at the last separator of either kind, so "src/log\a.cpp" gives "a.cpp"; null gives an empty
// name.
std::string BaseName(const char* file) {
    if (!file) return {};
    const char* base = file;
    for (const char* p = file; *p; ++p) {
        if (*p == '/' || *p == '\\') base = p + 1;
    }
    return base;
}

std::tm LocalTime(std::time_t t) {
    std::tm tm{};
    // The reentrant form fills the caller's own struct, so threads logging at once share no static
    // buffer.
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

LogWriter& LogWriter::Instance() {
    static LogWriter writer;
    return writer;
}

LogWriter::LogWriter() {
    const char* env = std::getenv("QTCREATOR_OUTPUT");
    mConsole = env && std::strcmp(env, "1") == 0;
}

LogWriter::~LogWriter() {
    Stop();
}

bool LogWriter::Start(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    const std::tm tm = LocalTime(std::time(nullptr));
    char name[32];
    std::strftime(name, sizeof name, "%Y%m%d-%H%M%S.log", &tm);
    const std::string path = (std::filesystem::path(folder) / name).string();

    // Append mode keeps earlier lines when two starts fall in the same second and so produce the
    // same name.
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        // Saved at once, since later library calls may overwrite errno.
        const int err = errno;
        std::fprintf(stderr, "Log: cannot open the log file %s: %s; logging goes on without a file\n",
                     path.c_str(), std::strerror(err));
        return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    // The previous file is closed only once the new one is open; a failed start returns earlier
    // and leaves it in use.
    if (mFile) std::fclose(mFile);
    mFile = file;
    mPath = path;
    return true;
}

void LogWriter::Stop() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFile) std::fclose(mFile);
    mFile = nullptr;
    mPath.clear();
}

void LogWriter::SetSink(CLogFunc func) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSink = std::move(func);
}

void LogWriter::SetObserver(CLogFunc func) {
    std::lock_guard<std::mutex> lock(mMutex);
    mObserver = std::move(func);
}

std::string LogWriter::FilePath() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPath;
}

void LogWriter::Write(int level, const char* file, int line, std::string message) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::tm tm = LocalTime(system_clock::to_time_t(now));
    char stamp[40];
    const size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    // Continues at the count strftime returned, padding to three digits: 7 ms becomes ".007".
    std::snprintf(stamp + n, sizeof stamp - n, ".%03d", static_cast<int>(ms));

    CLogRecord record{static_cast<LOGLEVEL>(level), BaseName(file), line, std::move(message), {}};
    record.formatted = std::string(stamp) + " " + CLogLevelName(level) + " " + record.file + "(" +
                       std::to_string(line) + ") " + record.message;

    CLogFunc observer;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mSink) {
            // A sink that throws must not take the caller down: logging never fails.
            try {
                mSink(record);
            } catch (...) {
            }
        } else if (mFile) {
            std::fputs(record.formatted.c_str(), mFile);
            std::fputc('\n', mFile);
            // Flushed per line, so what was logged is out of the process's buffer if it ends
            // abruptly.
            std::fflush(mFile);
        }
        if (mConsole && !mSink) {
            std::fprintf(stderr, "%s\n", record.formatted.c_str());
        }
        // Copied under the lock and called after it, so an observer can itself log without
        // blocking on the mutex.
        observer = mObserver;
    }
    if (observer) {
        try {
            observer(record);
        } catch (...) {
        }
    }
}
