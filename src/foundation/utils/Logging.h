#pragma once
// Logging shorthands over the process logger, and the fatal consistency check.

#include "src/foundation/log/CLog.h"

#define LOG_DEBUG(...) CLogLog1(LOGLEVEL_DEBUG, __FILE_NAME__, __LINE__, __VA_ARGS__)
#define LOG_INFO(...) CLogLog1(LOGLEVEL_INFO, __FILE_NAME__, __LINE__, __VA_ARGS__)
#define LOG_WARN(...) CLogLog1(LOGLEVEL_WARN, __FILE_NAME__, __LINE__, __VA_ARGS__)
#define LOG_ERROR(...) CLogLog1(LOGLEVEL_ERROR, __FILE_NAME__, __LINE__, __VA_ARGS__)

// Writes the message at ERROR with the given source and line, then throws
// std::runtime_error("CHECK_FATAL"). For consistency checks whose failure the caller must see.
[[noreturn]] void CheckFatalFail(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// CHECK_FATAL(condition, "message %d", value): fails as above when the condition is false.
#define CHECK_FATAL(condition, ...)                                    \
    do {                                                               \
        if (!(condition)) CheckFatalFail(__FILE_NAME__, __LINE__, __VA_ARGS__); \
    } while (0)
