/*
 * Answers one HTTP request on a socket with a scripted resource, which may also call for a dropped
 * connection, an endless head, a cut body or a wrong length. OnReadyRead() gathers input until
 * head and body are complete, takes the resource from the shared state and calls Respond(), at
 * once or after a delay. Respond() sends the head and sets the half-open span from offset to
 * sendEnd, which Pump() writes piece by piece, resumed by bytesWritten or a timer. Finish() closes
 * the socket and Dispose() schedules the deletion, where the destructor tells the state that the
 * request is over.
 */
#include "tests/support/TestHttpConnection.h"

#include <algorithm>
#include <limits>

#include <QLocale>
#include <QTcpSocket>
#include <QTimer>

#include "tests/support/TestHttpState.h"

namespace {

constexpr qint64 kHighWater = 4 * 1024 * 1024;  // bytes queued in the socket before waiting
// Checked only while the blank line that ends the head is still missing.
constexpr int kMaxHeader = 64 * 1024;
constexpr qint64 kMaxRequestBody = 1024 * 1024;

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 416:
            return "Range Not Satisfiable";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// The C locale keeps day and month names English. Respond() compares If-Range with this exact
// text, so both uses must share one format.
QByteArray HttpDate(const QDateTime& time) {
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

// "bytes=a-b" or "bytes=a-"; false for anything else.
bool ParseRange(const QByteArray& header, qint64 size, qint64* first, qint64* last) {
    const QByteArray text = header.trimmed();
    if (!text.startsWith("bytes=")) return false;
    const QByteArray spec = text.mid(6);
    const int dash = spec.indexOf('-');
    // A dash at 0 is a suffix range such as "bytes=-500"; that, a missing dash and a list of
    // ranges are all refused.
    if (dash <= 0 || spec.contains(',')) return false;
    bool ok = false;
    *first = spec.left(dash).toLongLong(&ok);
    if (!ok) return false;
    // An open end runs to the last byte: "bytes=200-" of 1000 bytes gives 200 to 999.
    const QByteArray tail = spec.mid(dash + 1);
    *last = tail.isEmpty() ? size - 1 : tail.toLongLong(&ok);
    return ok;
}

}  // namespace

TestHttpConnection::TestHttpConnection(QTcpSocket* socket, std::shared_ptr<TestHttpState> state,
                                       QObject* parent)
    : QObject(parent), socket(socket), state(std::move(state)) {
    // The socket now dies with this object, so it must not be deleted elsewhere.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &TestHttpConnection::OnReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 written) {
        // Bytes leave in the order written, so pending head bytes are counted off first: with 100
        // pending, 150 written reports 50 to the state.
        const qint64 head = std::min(written, headBytesPending);
        headBytesPending -= head;
        if (requestId != 0 && written > head) this->state->BodySent(requestId, written - head);
        if (responding && !waiting && !finished) Pump();
    });
    connect(socket, &QTcpSocket::disconnected, this, &TestHttpConnection::Dispose);
}

TestHttpConnection::~TestHttpConnection() {
    // An id of 0 means that no complete request arrived, so there is nothing to end.
    if (requestId != 0) state->ConnectionEnded(requestId);
    if (requestOpen) state->RequestClosed(method);
}

void TestHttpConnection::OnReadyRead() {
    // Only one request is served per connection; later input is read and dropped.
    if (responding) {
        socket->readAll();
        return;
    }
    input += socket->readAll();
    const int end = input.indexOf("\r\n\r\n");
    if (end < 0) {
        if (input.size() > kMaxHeader) socket->abort();
        return;
    }
    // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes.
    const QList<QByteArray> lines = input.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 2) {
        socket->abort();
        return;
    }
    TestHttpRequest request;
    request.method = requestLine[0];
    request.path = requestLine[1];
    qint64 bodyLength = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        // Only the first colon separates, so the time in an If-Range date keeps its own colons.
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "range") request.range = value;
        if (name == "if-range") request.ifRange = value;
        if (name == "user-agent") request.userAgent = value;
        if (name == "content-type") request.contentType = value;
        // Text that is not a number converts to 0 and so counts as no body.
        if (name == "content-length") bodyLength = value.toLongLong();
    }
    // A request with a body (a POST) is answered once the whole body is in.
    if (bodyLength < 0 || bodyLength > kMaxRequestBody) {
        socket->abort();
        return;
    }
    // Nothing has been consumed from input, so the next readyRead parses the same head again with
    // more body behind it.
    if (input.size() - (end + 4) < bodyLength) return;
    request.body = input.mid(end + 4, bodyLength);
    request.msecs = state->Elapsed();
    method = request.method;
    responding = true;
    // Makes the destructor report the close, using the method copied above since the request is
    // local.
    requestOpen = true;
    requestId = state->RequestOpened(request);
    // Taken once per request: a sequence of answers moves on by one.
    if (!state->Take(request.path, &resource)) {
        resource = TestHttpResource();
        resource.status = 404;
        resource.body = "not found";
    }
    if (resource.answerDelayMs > 0) {
        // With this object as context, the timer's call is dropped if the connection is deleted
        // first. The request is captured by value because it goes out of scope here.
        QTimer::singleShot(resource.answerDelayMs, this,
                           [this, request]() { Respond(request.method, request.range, request.ifRange); });
        return;
    }
    Respond(request.method, request.range, request.ifRange);
}

// A negative contentLength leaves the header out. Each line in extraHeaders must bring its own
// line end, because the blank line follows directly.
void TestHttpConnection::SendHead(int status, const QByteArray& extraHeaders, qint64 contentLength) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + Reason(status) + "\r\n";
    if (contentLength >= 0) head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    head += "Connection: close\r\n";
    head += extraHeaders;
    head += "\r\n";
    headBytesPending += head.size();
    socket->write(head);
}

void TestHttpConnection::Respond(const QByteArray& requestMethod, const QByteArray& range,
                                 const QByteArray& ifRange) {
    if (resource.dropConnection) {
        socket->abort();
        // abort() may already have led here through the disconnected signal; the disposed flag
        // makes a second call do nothing.
        Dispose();
        return;
    }
    const bool head = requestMethod == "HEAD";
    if (!resource.raw.isEmpty()) {
        // Counted wholly as head, so no raw byte is reported as body.
        headBytesPending += resource.raw.size();
        socket->write(resource.raw);
        Finish();
        return;
    }
    if (resource.endlessHeadByteMs > 0) {
        // A head that is never complete: the client has nothing to judge but time.
        waiting = true;  // no body to pump
        const QByteArray start = "HTTP/1.1 200 OK\r\nX-Filler: ";
        headBytesPending += start.size();
        socket->write(start);
        // The timer is a child of this object, so the drip lasts until the connection is deleted;
        // Finish() is not called on this path.
        auto* drip = new QTimer(this);
        connect(drip, &QTimer::timeout, this, [this]() {
            ++headBytesPending;
            socket->write("a");
        });
        drip->start(resource.endlessHeadByteMs);
        return;
    }
    const qint64 size = resource.body.size();
    QByteArray headers;
    if (!resource.acceptRanges.isEmpty()) headers += "Accept-Ranges: " + resource.acceptRanges + "\r\n";
    if (resource.lastModified.isValid())
        headers += "Last-Modified: " + HttpDate(resource.lastModified) + "\r\n";
    if (!resource.etag.isEmpty()) headers += "ETag: " + resource.etag + "\r\n";
    // "If-Range": the range only for the same version of the file (a weak tag never matches).
    const bool sameVersion = ifRange.isEmpty() || !resource.honourIfRange ||
                             (ifRange.startsWith('"') ? ifRange == resource.etag && !resource.etag.isEmpty()
                                                      : resource.lastModified.isValid() &&
                                                            ifRange == HttpDate(resource.lastModified));
    int status = 200;
    offset = 0;
    sendEnd = size;
    // A scripted status takes precedence over any range, and the body is then sent from its start.
    if (resource.status != 0) {
        status = resource.status;
        if (!resource.location.isEmpty()) headers += "Location: " + resource.location + "\r\n";
    } else if (!range.isEmpty() && resource.honourRanges && !head && sameVersion) {
        qint64 first = 0, last = 0;
        // An unreadable range is answered like one past the end. For 1000 bytes, "bytes=1000-"
        // gets 416, while "bytes=200-4999" is clamped to 200-999, a length of 800.
        if (!ParseRange(range, size, &first, &last) || first >= size || first > last) {
            SendHead(416, "Content-Range: bytes */" + QByteArray::number(size) + "\r\n", 0);
            Finish();
            return;
        }
        last = std::min(last, size - 1);
        status = 206;
        headers += "Content-Range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) +
                   '/' + QByteArray::number(size) + "\r\n";
        offset = first;
        sendEnd = last + 1;
    }
    if (resource.endless && !resource.body.isEmpty() && !head) {
        // Without "Content-Length" the body lasts until the connection closes.
        offset = 0;
        // repeatUntil is a total in bytes, not a number of rounds: a body of 10 with 25 is sent as
        // 10, 10 and 5.
        sendEnd = resource.repeatUntil >= 0 ? resource.repeatUntil : std::numeric_limits<qint64>::max();
    }
    const bool unannounced = resource.endless && !resource.body.isEmpty() && !head;
    const bool chunked = resource.chunked && !head;
    // An announced length wins even if it differs from what is sent; -1 makes SendHead() omit the
    // header. A HEAD answer still gets the length of the body it leaves out.
    const qint64 length = resource.announcedLength >= 0                    ? resource.announcedLength
                          : chunked || unannounced                                   ? -1
                                                                                     : sendEnd - offset;
    if (chunked) headers += "Transfer-Encoding: chunked\r\n";
    SendHead(status, headers, length);
    if (head) {
        Finish();
        return;
    }
    // Announces a single chunk in hex, 4096 as "1000", and Pump() then writes the body without
    // framing of its own.
    if (chunked && resource.announcedChunk >= 0) {
        // Counted with the head: only the chunk's bytes are the body.
        const QByteArray size = QByteArray::number(resource.announcedChunk, 16) + "\r\n";
        headBytesPending += size.size();
        socket->write(size);
    }
    // Applied after the head is sent, so with cutAfter 100 a body of 1000 still announces 1000 but
    // stops at 100.
    if (resource.cutAfter >= 0) sendEnd = std::min(sendEnd, offset + resource.cutAfter);
    Pump();
}

void TestHttpConnection::Pump() {
    while (offset < sendEnd) {
        // Leaves the loop without finishing; the bytesWritten handler calls again once the queue
        // drains, and offset holds the place.
        if (socket->bytesToWrite() > kHighWater) return;
        // An endless body repeats the scripted one; any other is sent once.
        const qint64 size = resource.body.size();
        const qint64 at = resource.endless && size > 0 ? offset % size : offset;
        // At least 1 byte per piece keeps the loop moving even with a chunkSize of 0, and size -
        // at stops a piece at the end of the body before it wraps around.
        const qint64 n = std::min<qint64>({std::max(1, resource.chunkSize), sendEnd - offset, size - at});
        if (n <= 0) break;
        const bool framed = resource.chunked && resource.announcedChunk < 0;
        if (framed) socket->write(QByteArray::number(n, 16) + "\r\n");
        socket->write(resource.body.constData() + at, n);
        if (framed) socket->write("\r\n");
        offset += n;
        if (resource.chunkDelayMs > 0 && offset < sendEnd) {
            // Keeps the bytesWritten handler from pumping before the delay is over.
            waiting = true;
            QTimer::singleShot(resource.chunkDelayMs, this, [this]() {
                waiting = false;
                Pump();
            });
            return;
        }
    }
    // A complete chunked body ends with the last chunk; an endless or cut one just stops.
    const bool whole = (!resource.endless || resource.repeatUntil >= 0) && resource.cutAfter < 0 && offset >= sendEnd;
    // With an announced chunk, the extra leading line end closes that chunk's data before the
    // final zero chunk.
    if (resource.chunked && whole) socket->write(resource.announcedChunk < 0 ? "0\r\n\r\n" : "\r\n0\r\n\r\n");
    Finish();
}

void TestHttpConnection::Dispose() {
    if (disposed) return;
    disposed = true;
    // Deferred because this can run inside a signal of the socket, which is a child and would be
    // destroyed while still emitting.
    deleteLater();
}

void TestHttpConnection::Finish() {
    if (finished) return;
    finished = true;
    // Closes once the queued bytes are out; a short body is simply a closed connection.
    socket->disconnectFromHost();
    // A socket that was already unconnected emits no further disconnected signal, so disposal has
    // to start here.
    if (socket->state() == QAbstractSocket::UnconnectedState) Dispose();
}
