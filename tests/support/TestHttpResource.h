#pragma once
// What the loopback test server answers for one path, and one line of its request log.

#include <QByteArray>
#include <QDateTime>

struct TestHttpResource {
    QByteArray body;
    QByteArray acceptRanges = "bytes";  // value of "Accept-Ranges"; empty: no such header
    bool honourRanges = true;           // false: a ranged GET gets 200 with the whole body
    QDateTime lastModified{};           // "Last-Modified"; invalid: no such header
    QByteArray etag{};                  // "ETag" as sent (with its quotes); empty: no such header
    // A ranged GET with "If-Range" gets its range only while the value is this answer's ETag or
    // its "Last-Modified" date; otherwise 200 with the whole body. false: "If-Range" is ignored.
    bool honourIfRange = true;
    int status = 0;                     // not 0: every request gets this status and `body`
    QByteArray location{};              // "Location" of a redirect status
    qint64 cutAfter = -1;               // close the connection after this many body bytes
    bool dropConnection = false;        // close the connection without any answer
    int chunkSize = 64 * 1024;          // body bytes per write
    int chunkDelayMs = 0;               // pause after each chunk
    int answerDelayMs = 0;              // pause before the answer starts
    // Hostile answers: a body that repeats `body` without end (no "Content-Length" unless
    // announcedLength says one; cutAfter still ends it), and a "Content-Length" that is not the
    // size of what is sent.
    bool endless = false;
    qint64 repeatUntil = -1;  // not -1: the repeated body ends, whole, after this many bytes
    qint64 announcedLength = -1;  // sent as "Content-Length" when not -1
    // "Transfer-Encoding: chunked": each write of chunkSize bytes is one chunk, and a body that
    // ends gets the last chunk. With announcedChunk the whole body is sent as one chunk said to be
    // that long instead (hexadecimal), whatever follows.
    bool chunked = false;
    qint64 announcedChunk = -1;
    // Not empty: sent verbatim as the whole answer (head and body, well-formed or not), then the
    // connection closes; everything else above is ignored.
    QByteArray raw{};
    // Not 0: the head never ends; after the status line one byte of a header value follows every
    // this many milliseconds.
    int endlessHeadByteMs = 0;
};

struct TestHttpRequest {
    int id = 0;  // the server's number for the request, counted from 1
    QByteArray method;
    QByteArray path;
    QByteArray range;          // "Range" header as sent; empty when none
    QByteArray ifRange;        // "If-Range" header as sent; empty when none
    QByteArray userAgent;      // "User-Agent" header as sent
    qint64 msecs = 0;          // milliseconds since the server started
    qint64 bodyBytesSent = 0;  // body bytes handed to the system for this request so far
    qint64 closedMsecs = -1;   // when the connection of this request ended; -1 while it is open
    QByteArray contentType;    // "Content-Type" header as sent; empty when none
    QByteArray body;           // the request's body ("Content-Length" bytes after the header)
};
