#pragma once
// Runs one device probe program as a child process and collects its output: standard output and
// error merged, the environment with QT_FATAL_WARNINGS=0, no arguments, no input. A probe that
// has not ended within the time-out is killed by its process id, logged, and counts as failed.

#include <string>

#include <QByteArray>
#include <QList>

class ProbeProcess {
public:
    struct Result {
        bool started = false;
        bool timedOut = false;
        int exitCode = -1;  // -1 unless the program ended normally
        QByteArray output;
    };

    static constexpr int kDefaultTimeoutMs = 10000;

    // `path` must be absolute: probes are started from the program's folder, never looked up.
    static Result run(const std::string& path, int timeoutMs = kDefaultTimeoutMs);

    // The output with every CR LF turned into LF and any other CR removed, for the log.
    static std::string normalised(const QByteArray& output);
    // The output split into lines at LF, a CR before the LF dropped; the text after the last
    // line feed is the last piece (empty when the output ends with a line feed).
    static QList<QByteArray> splitLines(const QByteArray& output);
};
