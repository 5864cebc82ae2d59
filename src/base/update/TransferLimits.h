#pragma once
// What one answer may cost before its request is given up: the largest body, an overall deadline
// and a lowest transfer rate over a window. Every request maker of the program applies one
// (through TransferGuard or HttpBodyReader); the named defaults are the program's, tests pass
// shorter times.

#include <QString>
#include <QtGlobal>

// Documents (version lists, address lists, catalogues, news): a few MiB at most, and a whole
// answer within a minute. The transfer time-out alone only notices a server that sends nothing.
constexpr qint64 kDocumentMaxBodyBytes = 4LL * 1024 * 1024;
constexpr int kDocumentDeadlineMs = 60000;
// File downloads may take long, but not at a trickle: at least this many bytes per second over
// each window.
constexpr qint64 kFileMinBytesPerSecond = 1024;
constexpr int kFileRateWindowMs = 20000;
// How much Qt keeps of an answer that its reader has not taken yet: a reader that takes every
// block as it comes sets it, so the network thread cannot run ahead of the limit.
constexpr qint64 kReadBufferBytes = 256LL * 1024;

struct TransferLimits {
    qint64 maxBodyBytes = -1;      // -1: no limit
    int deadlineMs = 0;            // 0: none; counted from the request's start
    qint64 minBytesPerSecond = 0;  // 0: none
    int rateWindowMs = kFileRateWindowMs;
    // Qt's read buffer, set on the reply before its first byte can arrive; every reader of the
    // program takes blocks as they come. 0: unbounded (only for a reader that takes the body at
    // its end, which a flooding server could fill memory through).
    qint64 readBufferBytes = kReadBufferBytes;

    // Whether the lowest rate is watched, window by window.
    bool WatchesRate() const { return minBytesPerSecond > 0 && rateWindowMs > 0; }

    // Why an answer breaks these limits, or an empty text while it keeps them; the same texts for
    // every reader (TransferGuard over Qt's replies, HttpBodyReader).
    QString AnnouncedBreach(qint64 announced) const {
        if (maxBodyBytes < 0 || announced <= maxBodyBytes) return QString();
        return QStringLiteral("answer announced as %1 bytes, larger than %2 bytes").arg(announced).arg(maxBodyBytes);
    }
    QString BodyBreach(qint64 received) const {
        if (maxBodyBytes < 0 || received <= maxBodyBytes) return QString();
        return QStringLiteral("answer larger than %1 bytes").arg(maxBodyBytes);
    }
    // `arrived`: the body bytes of one whole rate window.
    QString RateBreach(qint64 arrived) const {
        if (!WatchesRate() || arrived * 1000 >= minBytesPerSecond * rateWindowMs) return QString();
        return QStringLiteral("%1 bytes in %2 ms, below %3 bytes per second")
            .arg(arrived)
            .arg(rateWindowMs)
            .arg(minBytesPerSecond);
    }
    // In seconds, as people read it: "no complete answer in 60 s" ("in 0.5 s" for a test's).
    QString DeadlineBreach() const {
        return QStringLiteral("no complete answer in %1 s").arg(QString::number(deadlineMs / 1000.0, 'g', 6));
    }

    // A document request: body limit, deadline, and a bounded read buffer.
    static TransferLimits Document(qint64 maxBody = kDocumentMaxBodyBytes) {
        TransferLimits limits;
        limits.maxBodyBytes = maxBody;
        limits.deadlineMs = kDocumentDeadlineMs;
        limits.readBufferBytes = kReadBufferBytes;
        return limits;
    }
    // A file download: body limit, lowest rate, and a bounded read buffer.
    static TransferLimits File(qint64 maxBody) {
        TransferLimits limits;
        limits.maxBodyBytes = maxBody;
        limits.minBytesPerSecond = kFileMinBytesPerSecond;
        limits.rateWindowMs = kFileRateWindowMs;
        limits.readBufferBytes = kReadBufferBytes;
        return limits;
    }
};
