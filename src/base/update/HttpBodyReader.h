#pragma once
// One HTTP/1.1 request (a GET, or a POST with a body) over a socket of our own, with its answer
// parsed here: the status line, the headers, and a body framed by "Content-Length", by chunks or
// by the connection's end. Everything the server can make us hold is bounded: the socket's read
// buffer, the head's lines, their count and size, chunk-size lines and trailers, and the body,
// which is handed to the owner in pieces as the owner takes them. While the owner's share
// (SetBufferBytes) is full the socket is not read at all, so the server waits, whatever it
// announced. Redirects are never followed: a 3xx is an answer of its own. TLS verifies the peer
// against the system's certificates; the application's proxy is used as Qt's requests use it.
// Errors use QNetworkReply's codes so messages read as before. Lives on one thread with an event
// loop; `finished` is emitted once, never inside a call of the owner.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include "src/base/update/TransferLimits.h"

class QTcpSocket;

class HttpBodyReader : public QObject {
    Q_OBJECT
public:
    // The socket's own read buffer.
    static constexpr qint64 kSocketBufferBytes = 256 * 1024;
    // The longest line of the head (status line, header, chunk size, trailer) with its CRLF.
    static constexpr int kMaxLineBytes = 8 * 1024;
    // The most header lines (and, separately, trailer lines) of one answer.
    static constexpr int kMaxHeaderCount = 100;
    // The whole head (and, separately, the trailers).
    static constexpr int kMaxHeadBytes = 64 * 1024;
    // Interim (1xx) answers skipped before the real one.
    static constexpr int kMaxInterimAnswers = 8;

    explicit HttpBodyReader(QObject* parent = nullptr);
    ~HttpBodyReader() override;

    // Set before the request starts.
    void SetRawHeader(const QByteArray& name, const QByteArray& value);
    // No byte for this long (either way) ends the transfer with OperationCanceledError; 0: none.
    void SetTransferTimeout(int milliseconds) { mTransferTimeoutMs = milliseconds; }
    // How much of the body waits for the owner at most (default kReadBufferBytes).
    void SetBufferBytes(qint64 bytes) { mBufferBytes = bytes > 0 ? bytes : kReadBufferBytes; }
    // A body limit (announced or sent), an overall deadline and a lowest rate; a breach ends the
    // transfer with OperationCanceledError and Breach() says why. Their read buffer becomes the
    // owner's share (an unbounded one the default: this reader always holds a bounded share).
    void SetLimits(const TransferLimits& limits) {
        mLimits = limits;
        SetBufferBytes(limits.readBufferBytes);
    }

    void Get(const QUrl& url);
    void Post(const QUrl& url, const QByteArray& body, const QByteArray& contentType);
    // Ends the transfer without `finished`: the owner is done with it.
    void Abort();

    const QUrl& Url() const { return mUrl; }
    bool HeadReceived() const { return mHeadReceived; }
    int Status() const { return mStatus; }  // 0 until the head arrived
    const QByteArray& ReasonPhrase() const { return mReason; }
    // The first header of that name (any case); empty when there is none.
    QByteArray RawHeader(const QByteArray& name) const;
    bool HasRawHeader(const QByteArray& name) const;
    // The announced "Content-Length"; -1 when none (or the body is chunked).
    qint64 ContentLength() const { return mContentLength; }
    // "Last-Modified" as a date; invalid when there is none or it cannot be read.
    QDateTime LastModified() const;
    bool IsFinished() const { return mFinished; }
    bool IsRunning() const { return mStarted && !mFinished; }
    QNetworkReply::NetworkError Error() const { return mError; }
    const QString& ErrorString() const { return mErrorString; }
    const QString& Breach() const { return mBreach; }
    // Body bytes read from the connection so far.
    qint64 BodyBytesReceived() const { return mBodyReceived; }

    qint64 BytesAvailable() const { return mBody.size(); }
    QByteArray Read(qint64 maxBytes);
    QByteArray ReadAll() { return Read(mBody.size()); }

    // The first byte of "Content-Range: bytes a-b/total"; -1 when malformed or absent.
    static int64_t ContentRangeStart(const QByteArray& header);

signals:
    void headReceived();
    void readyRead();
    void finished();

private:
    enum class Phase { Idle, Connecting, StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };
    void Start(const QUrl& url, const QByteArray& method, const QByteArray& body);
    void OnConnected();
    void OnSocketError();
    void OnSocketClosed();
    // Parses what the socket holds as far as the owner's share allows.
    void Pump();
    void SchedulePump();
    // One line of the head or of the chunk framing; false while it is incomplete (or on failure).
    bool TakeLine(QByteArray* line);
    bool ParseStatusLine(const QByteArray& line);
    bool ParseHeaderLine(const QByteArray& line);
    // After the empty line ending the head: the body's framing.
    void HeadComplete();
    bool ParseChunkSize(const QByteArray& line);
    // Moves body bytes from the socket to the owner's share; false when nothing could move.
    bool TakeBody(qint64 most);
    void BodyComplete();
    void Fail(QNetworkReply::NetworkError error, const QString& text);
    void Refuse(const QString& reason);
    void Finish();
    void Progress();
    void OnRateWindow();
    // Stops the timers and closes the socket: nothing more comes or is waited for.
    void Release();
    void CloseSocket();

    QUrl mUrl;
    std::vector<std::pair<QByteArray, QByteArray>> mRequestHeaders;
    int mTransferTimeoutMs = 0;
    qint64 mBufferBytes = kReadBufferBytes;
    TransferLimits mLimits;
    std::unique_ptr<QTcpSocket> mSocket;
    QByteArray mRequest;  // sent once connected
    Phase mPhase = Phase::Idle;
    bool mStarted = false;
    bool mFinished = false;
    bool mClosed = false;  // the connection ended; what it delivered may still be buffered
    bool mPumpQueued = false;
    bool mHeadReceived = false;
    int mStatus = 0;
    QByteArray mReason;
    std::vector<std::pair<QByteArray, QByteArray>> mHeaders;
    int mHeadBytes = 0;
    int mInterimAnswers = 0;
    int mTrailerCount = 0;
    int mTrailerBytes = 0;
    qint64 mContentLength = -1;
    bool mChunked = false;
    bool mUntilClose = false;
    qint64 mRemaining = 0;  // of the body (by length) or of the current chunk
    qint64 mBodyReceived = 0;
    QByteArray mBody;  // taken from the socket, not yet by the owner
    QNetworkReply::NetworkError mError = QNetworkReply::NoError;
    QString mErrorString;
    QString mBreach;
    QTimer mIdleTimer;
    QTimer mDeadline;
    QTimer mRateWindow;
    qint64 mWindowStartBytes = 0;
};
