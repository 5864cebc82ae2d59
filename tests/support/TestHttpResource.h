#pragma once
// What the loopback test server answers for one path, and one line of its request log.

#include <QByteArray>
#include <QDateTime>

struct TestHttpResource {
    QByteArray body;
    QByteArray acceptRanges = "bytes";  // value of "Accept-Ranges"; empty: no such header
    bool honourRanges = true;           // false: a ranged GET gets 200 with the whole body
    QDateTime lastModified{};           // "Last-Modified"; invalid: no such header
    int status = 0;                     // not 0: every request gets this status and `body`
    QByteArray location{};              // "Location" of a redirect status
    qint64 cutAfter = -1;               // close the connection after this many body bytes
    bool dropConnection = false;        // close the connection without any answer
    int chunkSize = 64 * 1024;          // body bytes per write
    int chunkDelayMs = 0;               // pause after each chunk
    int answerDelayMs = 0;              // pause before the answer starts
};

struct TestHttpRequest {
    QByteArray method;
    QByteArray path;
    QByteArray range;      // "Range" header as sent; empty when none
    QByteArray userAgent;  // "User-Agent" header as sent
    qint64 msecs = 0;      // milliseconds since the server started
};
