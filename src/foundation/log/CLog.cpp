/*
 * Forwards the free logging functions to the single LogWriter, which holds the shared state. The
 * variadic entry hands its arguments to the va_list one, which drops low levels, formats the text
 * and passes it on for writing. Lines may be logged before a start or after a stop; they then
 * reach no file.
 */
#include "src/foundation/log/CLog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "src/foundation/log/LogWriter.h"

bool CLogStart(const char* folder) {
    if (!folder || !*folder) return false;
    return LogWriter::Instance().Start(folder);
}

void CLogSetLogFunc(CLogFunc func) {
    LogWriter::Instance().SetSink(std::move(func));
}

void CLogSetMinLevel(int level) {
    LogWriter::Instance().SetMinLevel(level);
}

int CLogGetMinLevel() {
    return LogWriter::Instance().MinLevel();
}

void CLogSetObserver(CLogFunc func) {
    LogWriter::Instance().SetObserver(std::move(func));
}

void CLogLog1(int level, const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    CLogLogV(level, file, line, format, args);
    va_end(args);
}

void CLogLogV(int level, const char* file, int line, const char* format, va_list args) {
    // Checked before formatting, so a dropped line costs no formatting work.
    if (level < LogWriter::Instance().MinLevel()) return;
    std::string message;
    if (format) {
        // Measuring the length consumes a va_list, so the first pass runs on a copy and leaves
        // args intact for the second.
        va_list copy;
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (length > 0) {
            // One byte more than the length, for the terminator vsnprintf writes.
            std::vector<char> buffer(static_cast<size_t>(length) + 1);
            std::vsnprintf(buffer.data(), buffer.size(), format, args);
            message.assign(buffer.data(), static_cast<size_t>(length));
        } else if (length < 0) {
            message = std::string("(unformattable log text) ") + format;
        }
    }
    LogWriter::Instance().Write(level, file, line, std::move(message));
}

std::string CLogFilePath() {
    return LogWriter::Instance().FilePath();
}

void CLogStop() {
    LogWriter::Instance().Stop();
}

const char* CLogLevelName(int level) {
    switch (level) {
        case LOGLEVEL_DEBUG: return "DEBUG";
        case LOGLEVEL_INFO: return "INFO";
        case LOGLEVEL_WARN: return "WARN";
        case LOGLEVEL_ERROR: return "ERROR";
        case LOGLEVEL_FAIL: return "FAIL";
        default: return "INFO";
    }
}
