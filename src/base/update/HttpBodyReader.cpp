/*
 * Fetches one HTTP/1.x answer over its own socket and parses status line, headers and body framing
 * itself. Start builds the request and connects; socket signals then drive Pump, a state machine
 * over mPhase that takes lines and body bytes until input runs out or mBody is full. The owner
 * empties mBody with Read, which queues another Pump, so a slow owner holds the server back.
 * Failures, exceeded limits and the regular end go through Finish, which emits finished() once,
 * while Abort ends without a signal. The reader's thread needs a running event loop.
 */
#include "src/base/update/HttpBodyReader.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include <QLocale>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimeZone>

namespace {

// 15 hexadecimal digits: far beyond any real body, and no overflow while adding them up.
constexpr int kMaxChunkSizeDigits = 15;
// 18 decimal digits: the same for "Content-Length".
constexpr int kMaxLengthDigits = 18;

// A decimal field ("Content-Length", the start of "Content-Range"): digits only, at most
// kMaxLengthDigits of them; -1 when it is anything else.
qint64 ParseDecimal(const QByteArray& digits) {
    if (digits.isEmpty() || digits.size() > kMaxLengthDigits) return -1;
    // Checked by hand because toLongLong would also take a sign or surrounding blanks, such as
    // "+5". Eighteen nines still fit a qint64, so the conversion cannot overflow.
    for (const char c : digits) {
        if (c < '0' || c > '9') return -1;
    }
    return digits.toLongLong();
}

bool IsTokenChar(char c) {
    if (c >= 'a' && c <= 'z') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    return QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

// The code Qt's requests give an error status, so messages read as they did.
QNetworkReply::NetworkError ErrorOfStatus(int status) {
    switch (status) {
    case 400: return QNetworkReply::ProtocolInvalidOperationError;
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 418: return QNetworkReply::ProtocolInvalidOperationError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default: break;
    }
    // Codes without a case of their own: 402 becomes UnknownContentError and 502
    // UnknownServerError. Redirects (3xx) count as no error, and their body is read like that of a
    // 200.
    if (status >= 400 && status < 500) return QNetworkReply::UnknownContentError;
    if (status >= 500) return QNetworkReply::UnknownServerError;
    return QNetworkReply::NoError;
}

QNetworkReply::NetworkError ErrorOfSocket(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError: return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError: return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError: return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError: return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionTimeoutError: return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyProtocolError: return QNetworkReply::UnknownProxyError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

// The proxy Qt's own requests would take for `url`; loopback hosts never get one.
QNetworkProxy ProxyFor(const QUrl& url, bool secure) {
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    // The first usable entry wins, and NoProxy counts as usable and ends the search. A caching
    // proxy cannot tunnel, so it is passed over for TLS; if nothing fits, the connection is
    // direct.
    for (const QNetworkProxy& proxy : proxies) {
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
        case QNetworkProxy::Socks5Proxy:
        case QNetworkProxy::HttpProxy: return proxy;
        case QNetworkProxy::HttpCachingProxy:
            if (!secure) return proxy;
            break;
        default: break;
        }
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

}  // namespace

HttpBodyReader::HttpBodyReader(QObject* parent) : QObject(parent) {
    mIdleTimer.setSingleShot(true);
    // Restarted by Progress whenever bytes move or the owner reads. An owner that leaves mBody
    // full for the whole of mTransferTimeoutMs therefore ends the transfer too.
    connect(&mIdleTimer, &QTimer::timeout, this,
            [this]() { Fail(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled")); });
    mDeadline.setSingleShot(true);
    // Not restarted by progress: it bounds the whole transfer from Start on, however steadily
    // bytes arrive.
    connect(&mDeadline, &QTimer::timeout, this, [this]() { Refuse(mLimits.DeadlineBreach()); });
    connect(&mRateWindow, &QTimer::timeout, this, &HttpBodyReader::OnRateWindow);
}

HttpBodyReader::~HttpBodyReader() {
    // Nothing is announced from here on. The socket goes with the reader: a thread without an
    // event loop would never run a later deletion.
    mFinished = true;
    if (mSocket) {
        mSocket->disconnect(this);
        mSocket->abort();
        mSocket.reset();
    }
}

void HttpBodyReader::SetRawHeader(const QByteArray& name, const QByteArray& value) {
    // Replaces a header of the same name in any letter case, so Post's Content-Type takes the
    // place of one set earlier instead of being sent beside it.
    for (auto& header : mRequestHeaders) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    mRequestHeaders.emplace_back(name, value);
}

void HttpBodyReader::Get(const QUrl& url) { Start(url, "GET", QByteArray()); }

void HttpBodyReader::Post(const QUrl& url, const QByteArray& body, const QByteArray& contentType) {
    SetRawHeader("Content-Type", contentType);
    Start(url, "POST", body);
}

void HttpBodyReader::Start(const QUrl& url, const QByteArray& method, const QByteArray& body) {
    // A reader serves one request; a second Get or Post starts nothing and gives no signal.
    if (mStarted) return;
    mStarted = true;
    mUrl = url;
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    if ((!secure && scheme != QLatin1String("http")) || url.host().isEmpty()) {
        // Answered later, like every other end.
        QMetaObject::invokeMethod(
            this,
            [this, scheme]() {
                Fail(QNetworkReply::ProtocolUnknownError, QStringLiteral("Protocol \"%1\" is unknown").arg(scheme));
            },
            Qt::QueuedConnection);
        return;
    }
    const QNetworkProxy proxy = ProxyFor(url, secure);
    // A plain request through an HTTP proxy names the whole address; anything else goes through
    // the socket (a tunnel for TLS, SOCKS for either).
    const bool viaHttpProxy = !secure && (proxy.type() == QNetworkProxy::HttpProxy ||
                                          proxy.type() == QNetworkProxy::HttpCachingProxy);

    QByteArray target;
    if (viaHttpProxy) {
        target = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toEncoded();
    } else {
        target = url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty()) target = "/";
        if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    const int defaultPort = secure ? 443 : 80;
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 literal needs brackets, or its colons could not be told from the one before the
    // port: "::1" with port 8080 becomes "[::1]:8080". A default port is left out.
    if (host.contains(':')) host = '[' + host + ']';
    if (url.port(defaultPort) != defaultPort) host += ':' + QByteArray::number(url.port());
    mRequest = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& header : mRequestHeaders) mRequest += header.first + ": " + header.second + "\r\n";
    // Needed just for the plain proxy request; for a tunnel or SOCKS the socket gets the proxy
    // with its user and password and logs in itself.
    if (viaHttpProxy && !proxy.user().isEmpty()) {
        const QByteArray credentials = (proxy.user() + ':' + proxy.password()).toUtf8().toBase64();
        mRequest += "Proxy-Authorization: Basic " + credentials + "\r\n";
    }
    // One request per connection: nothing after the answer is ever read as another one.
    mRequest += "Connection: close\r\n";
    // Sent for an empty body too, as "Content-Length: 0", so the server knows where the request
    // ends.
    if (method != "GET") mRequest += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    mRequest += "\r\n";
    mRequest += body;

    QSslSocket* tls = nullptr;
    if (secure) {
        tls = new QSslSocket();
        mSocket.reset(tls);
    } else {
        mSocket = std::make_unique<QTcpSocket>();
    }
    // Bounds what the socket holds. Once it is full the socket stops reading and TCP slows the
    // server down. The size has to exceed kMaxLineBytes, otherwise an overlong line would neither
    // complete nor reach the length check in TakeLine.
    mSocket->setReadBufferSize(kSocketBufferBytes);
    // With a plain HTTP proxy the socket connects to the proxy host itself; NoProxy keeps it from
    // going through an application-wide proxy to get there.
    mSocket->setProxy(viaHttpProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy);
    connect(mSocket.get(), &QAbstractSocket::readyRead, this, &HttpBodyReader::Pump);
    connect(mSocket.get(), &QAbstractSocket::bytesWritten, this, [this](qint64) { Progress(); });
    connect(mSocket.get(), &QAbstractSocket::errorOccurred, this, &HttpBodyReader::OnSocketError);
    connect(mSocket.get(), &QAbstractSocket::disconnected, this, &HttpBodyReader::OnSocketClosed);
    mPhase = Phase::Connecting;
    if (tls != nullptr) {
        // The default configuration: the system's certificates and peer verification; a
        // certificate that does not verify fails the handshake.
        connect(tls, &QSslSocket::encrypted, this, &HttpBodyReader::OnConnected);
        tls->connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(defaultPort)));
    } else {
        connect(mSocket.get(), &QAbstractSocket::connected, this, &HttpBodyReader::OnConnected);
        if (viaHttpProxy)
            mSocket->connectToHost(proxy.hostName(), proxy.port());
        else
            mSocket->connectToHost(url.host(), static_cast<quint16>(url.port(defaultPort)));
    }
    // Started here rather than in OnConnected, so the limits also cover name lookup, connecting
    // and the TLS handshake.
    if (mTransferTimeoutMs > 0) mIdleTimer.start(mTransferTimeoutMs);
    if (mLimits.deadlineMs > 0) mDeadline.start(mLimits.deadlineMs);
    if (mLimits.WatchesRate()) mRateWindow.start(mLimits.rateWindowMs);
}

void HttpBodyReader::OnConnected() {
    if (mFinished || mPhase != Phase::Connecting) return;
    mPhase = Phase::StatusLine;
    mSocket->write(mRequest);
    mRequest.clear();
    Progress();
}

void HttpBodyReader::Abort() {
    if (mFinished) return;
    mFinished = true;
    // An error status already recorded from the head is kept; cancelling does not replace it.
    if (mError == QNetworkReply::NoError) {
        mError = QNetworkReply::OperationCanceledError;
        mErrorString = QStringLiteral("Operation canceled");
    }
    Release();
}

void HttpBodyReader::Release() {
    mIdleTimer.stop();
    mDeadline.stop();
    mRateWindow.stop();
    CloseSocket();
}

void HttpBodyReader::CloseSocket() {
    if (!mSocket) return;
    // Kept (closed, its buffers freed) until the reader goes: this may run inside one of the
    // socket's own signals.
    mSocket->disconnect(this);
    mSocket->abort();
}

QByteArray HttpBodyReader::RawHeader(const QByteArray& name) const {
    for (const auto& header : mHeaders) {
        // The first of several equal headers wins. A missing header and an empty one both give an
        // empty array; HasRawHeader tells them apart.
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return header.second;
    }
    return QByteArray();
}

bool HttpBodyReader::HasRawHeader(const QByteArray& name) const {
    for (const auto& header : mHeaders) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QDateTime HttpBodyReader::LastModified() const {
    const QString text = QString::fromLatin1(RawHeader("Last-Modified")).trimmed();
    if (text.isEmpty()) return QDateTime();
    // The HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"), else any RFC 2822 date.
    QDateTime date = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (date.isValid()) {
        // 'GMT' is matched as literal text, so the parsed time counts as local until this line. It
        // keeps the clock fields and changes just the zone; without it the result would be off by
        // the machine's UTC offset.
        date.setTimeZone(QTimeZone::utc());
        return date;
    }
    return QDateTime::fromString(text, Qt::RFC2822Date);
}

int64_t HttpBodyReader::ContentRangeStart(const QByteArray& header) {
    const QByteArray text = header.trimmed();
    if (!text.startsWith("bytes ")) return -1;
    const int dash = text.indexOf('-', 6);
    if (dash < 0) return -1;
    return ParseDecimal(text.mid(6, dash - 6).trimmed());
}

QByteArray HttpBodyReader::Read(qint64 maxBytes) {
    // A negative maxBytes counts as 0. What is left in mBody stays readable after the end, since
    // Finish does not clear it.
    const qint64 n = std::min<qint64>(std::max<qint64>(maxBytes, 0), mBody.size());
    if (n <= 0) return QByteArray();
    QByteArray block = mBody.left(n);
    mBody.remove(0, n);
    if (mBody.isEmpty()) mBody = QByteArray();  // gives the buffer back
    // Room again: the socket is read on, after the owner's call returned.
    if (!mFinished) {
        Progress();
        SchedulePump();
    }
    return block;
}

void HttpBodyReader::SchedulePump() {
    // Several reads before the event loop runs share one queued Pump. The flag is cleared before
    // Pump is called, so a Read from within it can queue the next one.
    if (mPumpQueued) return;
    mPumpQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            mPumpQueued = false;
            Pump();
        },
        Qt::QueuedConnection);
}

void HttpBodyReader::Progress() {
    if (mTransferTimeoutMs > 0 && !mFinished) mIdleTimer.start(mTransferTimeoutMs);
}

void HttpBodyReader::OnSocketError() {
    if (mFinished || !mSocket) return;
    // The end of the connection is judged by what it delivered (a body that lasts until it).
    if (mSocket->error() == QAbstractSocket::RemoteHostClosedError) {
        OnSocketClosed();
        return;
    }
    Fail(ErrorOfSocket(mSocket->error()), mSocket->errorString());
}

void HttpBodyReader::OnSocketClosed() {
    if (mFinished) return;
    // The socket may still hold unread bytes, so the close is just noted here; Pump takes what is
    // left and then decides whether the answer was complete.
    mClosed = true;
    Pump();
}

bool HttpBodyReader::TakeLine(QByteArray* line) {
    if (!mSocket->canReadLine()) {
        // No line end so far: either more bytes are to come, which the caller waits for by leaving
        // its loop, or the line is already too long.
        if (mSocket->bytesAvailable() > kMaxLineBytes)
            Fail(QNetworkReply::ProtocolFailure,
                 QStringLiteral("Malformed answer: a line longer than %1 bytes").arg(kMaxLineBytes));
        return false;
    }
    *line = mSocket->readLine(kMaxLineBytes + 1);
    if (!line->endsWith('\n')) {
        Fail(QNetworkReply::ProtocolFailure,
             QStringLiteral("Malformed answer: a line longer than %1 bytes").arg(kMaxLineBytes));
        return false;
    }
    if (!line->endsWith("\r\n")) {
        Fail(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed answer: a line without CRLF"));
        return false;
    }
    line->chop(2);
    Progress();
    return true;
}

bool HttpBodyReader::ParseStatusLine(const QByteArray& line) {
    // "HTTP/1.x 200 OK"; the reason may be empty.
    const bool version = line.startsWith("HTTP/1.1 ") || line.startsWith("HTTP/1.0 ");
    // In "HTTP/1.1 404 Not Found" the code sits at 9 to 11, a blank at 12 and the reason from 13
    // on. For a bare "HTTP/1.1 200" mid(13) is empty.
    const QByteArray code = line.mid(9, 3);
    bool digits = code.size() == 3;
    for (const char c : code) digits = digits && c >= '0' && c <= '9';
    if (!version || !digits || (line.size() > 12 && line[12] != ' ') || code[0] == '0') {
        Fail(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed answer: the status line is no HTTP/1.x status"));
        return false;
    }
    mStatus = code.toInt();
    mReason = line.mid(13);
    // Drops the headers of an interim answer, so they cannot mix with those of the final one; the
    // head's byte count starts afresh too. The 2 stands for the CRLF that TakeLine cut off.
    mHeaders.clear();
    mHeadBytes = line.size() + 2;
    return true;
}

bool HttpBodyReader::ParseHeaderLine(const QByteArray& line) {
    const int colon = line.indexOf(':');
    bool token = colon > 0;
    // The name must consist of token characters right up to the colon, so "Name : x" with a blank
    // before the colon is refused as well.
    for (int i = 0; token && i < colon; ++i) token = IsTokenChar(line[i]);
    // Folded lines (starting with a blank) and names with anything but token characters.
    if (!token) {
        Fail(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed answer: a header line without a name"));
        return false;
    }
    mHeaders.emplace_back(line.left(colon), line.mid(colon + 1).trimmed());
    return true;
}

void HttpBodyReader::HeadComplete() {
    if (mStatus >= 100 && mStatus < 200) {
        // An interim answer; the real one follows.
        if (++mInterimAnswers > kMaxInterimAnswers) {
            Fail(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed answer: too many interim answers"));
            return;
        }
        mPhase = Phase::StatusLine;
        return;
    }
    mContentLength = -1;
    mChunked = false;
    QByteArray coding;
    for (const auto& header : mHeaders) {
        if (header.first.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // Repeated headers are joined as one list, so "chunked" in one line and "gzip" in the
            // next is judged like "chunked,gzip".
            coding += (coding.isEmpty() ? "" : ",") + header.second;
        } else if (header.first.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            const QByteArray& value = header.second;
            const qint64 length = ParseDecimal(value);
            // A repeated length is accepted if the values agree. Two different ones would leave
            // the end of the body open to dispute, so the answer is refused.
            if (length < 0 || (mContentLength >= 0 && mContentLength != length)) {
                Fail(QNetworkReply::ProtocolFailure,
                     QStringLiteral("Malformed answer: invalid Content-Length \"%1\"").arg(QString::fromLatin1(value)));
                return;
            }
            mContentLength = length;
        }
    }
    if (!coding.isEmpty()) {
        const QList<QByteArray> codings = coding.toLower().split(',');
        for (int i = 0; i < codings.size(); ++i) {
            const QByteArray each = codings[i].trimmed();
            if (each == "identity") continue;
            // Only chunked framing: anything else would not be the file's bytes.
            if (each != "chunked" || i != codings.size() - 1) {
                Fail(QNetworkReply::ProtocolFailure,
                     QStringLiteral("Malformed answer: unsupported Transfer-Encoding \"%1\"")
                         .arg(QString::fromLatin1(coding)));
                return;
            }
            mChunked = true;
        }
        // The chunks frame the body; a length beside them means nothing.
        if (mChunked) mContentLength = -1;
    }
    mHeadReceived = true;
    const QNetworkReply::NetworkError statusError = ErrorOfStatus(mStatus);
    if (statusError != QNetworkReply::NoError) {
        // An error status does not stop the transfer: the body is still delivered and finished()
        // follows with this error, unless a later failure overwrites it.
        mError = statusError;
        mErrorString = QStringLiteral("Error transferring %1 - server replied: %2")
                           .arg(mUrl.toString(), QString::fromLatin1(mReason));
    }
    // Asked before any body byte is taken. The length is -1 here when the answer gives none or is
    // chunked; such a body is limited by the count in TakeBody.
    const QString announcedBreach = mLimits.AnnouncedBreach(mContentLength);
    if (!announcedBreach.isEmpty()) {
        Refuse(announcedBreach);
        return;
    }
    const bool bodiless = mStatus == 204 || mStatus == 304;
    if (bodiless || mContentLength == 0) {
        mPhase = Phase::Done;
    } else if (mChunked) {
        mPhase = Phase::ChunkSize;
    } else if (mContentLength > 0) {
        mRemaining = mContentLength;
        mPhase = Phase::Body;
    } else {
        // Neither a length nor chunks: the body lasts until the connection closes. The huge
        // mRemaining keeps the byte count from ending it, and mUntilClose lets Pump accept the
        // close as a regular end.
        mUntilClose = true;
        mRemaining = std::numeric_limits<qint64>::max();
        mPhase = Phase::Body;
    }
    // A slot may delete the reader or call Abort, so the phase is settled before the signal and
    // Pump checks its own guard afterwards.
    QPointer<HttpBodyReader> self(this);
    emit headReceived();
    if (!self || mFinished) return;
}

bool HttpBodyReader::ParseChunkSize(const QByteArray& line) {
    // hex digits, then optional blanks and ";extensions".
    int end = 0;
    while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) ++end;
    // Leading zeros do not count towards the digit limit. For "001a;x=1" end is 4 and first is 2,
    // so "1a" gives 26; "000" keeps its last digit and gives 0, the chunk that ends the body.
    int first = 0;
    while (first < end - 1 && line[first] == '0') ++first;
    QByteArray rest = line.mid(end).trimmed();
    if (end == 0 || end - first > kMaxChunkSizeDigits || (!rest.isEmpty() && !rest.startsWith(';'))) {
        Fail(QNetworkReply::ProtocolFailure,
             QStringLiteral("Malformed answer: invalid chunk size \"%1\"").arg(QString::fromLatin1(line.left(64))));
        return false;
    }
    mRemaining = line.mid(first, end - first).toLongLong(nullptr, 16);
    mPhase = mRemaining == 0 ? Phase::Trailers : Phase::ChunkData;
    return true;
}

bool HttpBodyReader::TakeBody(qint64 most) {
    const qint64 room = mBufferBytes - mBody.size();
    // Takes no more than the body or chunk still has, mBody has room for and the socket holds.
    // With 10000 left, room for 536 and 2000 waiting, 536 bytes are taken. At 0 Pump stops until
    // new data or a Read.
    const qint64 n = std::min({most, room, mSocket->bytesAvailable()});
    if (n <= 0) return false;
    const QString breach = mLimits.BodyBreach(mBodyReceived + n);
    if (!breach.isEmpty()) {
        // Counted before it is kept: nothing past the limit is held.
        mBody = QByteArray();
        Refuse(breach);
        return false;
    }
    mBody += mSocket->read(n);
    mBodyReceived += n;
    mRemaining -= n;
    Progress();
    return true;
}

void HttpBodyReader::Pump() {
    if (mFinished || !mSocket) return;
    // Slots called below may delete the reader; after each direct emit this guard is tested before
    // a member is touched.
    QPointer<HttpBodyReader> self(this);
    bool delivered = false;
    while (!mFinished && mPhase != Phase::Done) {
        QByteArray line;
        if (mPhase == Phase::Connecting) break;
        if (mPhase == Phase::StatusLine) {
            if (!TakeLine(&line)) break;
            if (!ParseStatusLine(line)) return;
            mPhase = Phase::Headers;
        } else if (mPhase == Phase::Headers) {
            if (!TakeLine(&line)) break;
            if (line.isEmpty()) {
                // Sets the next phase: back to StatusLine after an interim answer, otherwise a
                // body phase or Done. If it failed instead, mFinished ends the loop.
                HeadComplete();
                if (!self) return;
                continue;
            }
            mHeadBytes += line.size() + 2;
            if (mHeaders.size() >= static_cast<size_t>(kMaxHeaderCount) || mHeadBytes > kMaxHeadBytes) {
                Fail(QNetworkReply::ProtocolFailure,
                     QStringLiteral("Malformed answer: more than %1 header lines or %2 bytes of head")
                         .arg(kMaxHeaderCount)
                         .arg(kMaxHeadBytes));
                return;
            }
            if (!ParseHeaderLine(line)) return;
        } else if (mPhase == Phase::Body || mPhase == Phase::ChunkData) {
            if (!TakeBody(mRemaining)) break;
            delivered = true;
            if (mRemaining > 0) continue;
            if (mPhase == Phase::ChunkData) {
                mPhase = Phase::ChunkEnd;
            } else {
                mPhase = Phase::Done;
            }
        } else if (mPhase == Phase::ChunkEnd) {
            // The CR may arrive without its LF, so both bytes are awaited before either is read.
            if (mSocket->bytesAvailable() < 2) break;
            if (mSocket->read(2) != "\r\n") {
                Fail(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed answer: a chunk not followed by CRLF"));
                return;
            }
            mPhase = Phase::ChunkSize;
        } else if (mPhase == Phase::ChunkSize) {
            if (!TakeLine(&line)) break;
            if (!ParseChunkSize(line)) return;
        } else if (mPhase == Phase::Trailers) {
            if (!TakeLine(&line)) break;
            if (line.isEmpty()) {
                mPhase = Phase::Done;
                break;
            }
            // Trailers are counted and dropped, not added to the headers; the limits keep a server
            // from sending them without end.
            mTrailerBytes += line.size() + 2;
            if (++mTrailerCount > kMaxHeaderCount || mTrailerBytes > kMaxHeadBytes) {
                Fail(QNetworkReply::ProtocolFailure,
                     QStringLiteral("Malformed answer: more than %1 trailer lines or %2 bytes of trailers")
                         .arg(kMaxHeaderCount)
                         .arg(kMaxHeadBytes));
                return;
            }
        }
    }
    if (mFinished) return;
    if (mPhase == Phase::Done) {
        // A server that sends past the end of its body is not to be trusted with the rest.
        if (mSocket && mSocket->bytesAvailable() > 0) {
            mBody = QByteArray();
            Fail(QNetworkReply::ProtocolFailure,
                 QStringLiteral("Malformed answer: more bytes than its framing announced"));
            return;
        }
        // Closes the connection before the last readyRead. A Read in that slot restarts the idle
        // timer, which is why Finish calls Release again.
        Release();
    } else if (mClosed && !(mBody.size() >= mBufferBytes && (mPhase == Phase::Body || mPhase == Phase::ChunkData))) {
        // The connection ended and what it brought was taken as far as it goes: no more will come.
        if (mUntilClose && mPhase == Phase::Body && mSocket->bytesAvailable() == 0) {
            mPhase = Phase::Done;
        } else {
            QString where;
            if (!mHeadReceived)
                where = QStringLiteral("before the answer's head ended");
            else if (mPhase == Phase::Body)
                where = QStringLiteral("with %1 body bytes missing").arg(mRemaining);
            else
                where = QStringLiteral("inside the chunked body");
            Fail(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed %1").arg(where));
            return;
        }
    }
    // One readyRead covers everything this run took, and it comes before finished(). A run that
    // failed has returned by now, so its bytes are not announced separately.
    if (delivered) {
        emit readyRead();
        if (!self || mFinished) return;
    }
    if (mPhase == Phase::Done) Finish();
}

void HttpBodyReader::Finish() {
    if (mFinished) return;
    // Set before the signal, so an Abort or a late timer during finished() finds the transfer
    // ended and does nothing.
    mFinished = true;
    Release();
    emit finished();
}

void HttpBodyReader::Fail(QNetworkReply::NetworkError error, const QString& text) {
    if (mFinished) return;
    mError = error;
    mErrorString = text;
    Finish();
}

void HttpBodyReader::Refuse(const QString& reason) {
    if (mFinished) return;
    // Kept apart from mErrorString, so an exceeded limit can be told from a cancelled or idle
    // transfer, which carries the same error code.
    mBreach = reason;
    Fail(QNetworkReply::OperationCanceledError, reason);
}

void HttpBodyReader::OnRateWindow() {
    // Counts the body bytes of this window alone: totals of 5000 and then 8000 give 3000. Framing
    // and headers are not included, so a window spent connecting, or with mBody full throughout,
    // counts as 0.
    const qint64 arrived = mBodyReceived - mWindowStartBytes;
    mWindowStartBytes = mBodyReceived;
    const QString breach = mLimits.RateBreach(arrived);
    if (!breach.isEmpty()) Refuse(breach);
}
