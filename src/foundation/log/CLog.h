#pragma once
// The process-wide logger every subsystem writes through: one log file per run, one line per call,
// safe to call from any thread. It stands in for the maker's closed Log library under the same names.

#include <cstdarg>
#include <functional>
#include <string>

enum LOGLEVEL : int {
    LOGLEVEL_DEBUG = 0,
    LOGLEVEL_INFO = 1,
    LOGLEVEL_WARN = 2,
    LOGLEVEL_ERROR = 3,
    LOGLEVEL_FAIL = 4,
};

// One finished log line as handed to a sink.
struct CLogRecord {
    LOGLEVEL level;
    std::string file;  // source file name as the caller gave it, without folders
    int line;
    std::string message;    // the formatted text of the call
    std::string formatted;  // the whole line as written to the file, without the line feed
};

using CLogFunc = std::function<void(const CLogRecord&)>;

// Opens "yyyyMMdd-hhmmss.log" in `folder` (created when missing) for this run. Returns false and
// keeps logging without a file (console or sink only) when the folder cannot be written.
bool CLogStart(const char* folder);

// Replaces the sink that receives every line; an empty function restores the file and console.
void CLogSetLogFunc(CLogFunc func);

// Lines below this level are dropped (default DEBUG: everything is written).
void CLogSetMinLevel(int level);
int CLogGetMinLevel();

// Called with every written line after it reached the file and console (outside the logger's
// lock, on the logging thread); the application reacts to FAIL lines there. Never a second
// writer of the file. An empty function removes it.
void CLogSetObserver(CLogFunc func);

// Writes one line; never throws and never fails the caller.
void CLogLog1(int level, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void CLogLogV(int level, const char* file, int line, const char* format, va_list args)
    __attribute__((format(printf, 4, 0)));

// Path of the current run's log file, empty when none is open.
std::string CLogFilePath();

// Closes the log file (the next CLogStart opens a new one). For orderly shutdown and tests.
void CLogStop();

// Name of a level as written in a line: DEBUG, INFO, WARN, ERROR, FAIL.
const char* CLogLevelName(int level);
