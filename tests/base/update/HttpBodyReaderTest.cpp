// The engine's own HTTP body reader against the loopback servers: well-formed answers of every
// framing, malformed ones (each ends with a clear error and no body passed off as complete), an
// owner that takes nothing (the server is held back, not buffered), limits, time-outs and TLS.

#include <memory>

#include <gtest/gtest.h>
#include <QNetworkProxy>
#include <QObject>
#include <QTest>

#include "tests/support/TestHttpServer.h"
#include "tests/support/TestHttpsServer.h"
#include "tests/support/TestProxiedServer.h"
#include "tests/base/update/DownloadTestSupport.h"
#include "src/base/update/HttpBodyReader.h"
#include "src/base/update/NetworkReply.h"

namespace {

constexpr int kWaitMs = 20000;

// What one reader delivered: the body as taken block by block, and how it ended.
struct Outcome {
    bool finished = false;
    int finishedCount = 0;
    QByteArray body;
    qint64 largestHeld = 0;
};

// Starts `reader` on `url` with an owner that takes every block as it comes.
void Follow(HttpBodyReader& reader, Outcome& outcome) {
    QObject::connect(&reader, &HttpBodyReader::readyRead, &reader, [&]() {
        outcome.largestHeld = std::max(outcome.largestHeld, reader.BytesAvailable());
        outcome.body += reader.ReadAll();
    });
    QObject::connect(&reader, &HttpBodyReader::finished, &reader, [&]() {
        outcome.largestHeld = std::max(outcome.largestHeld, reader.BytesAvailable());
        outcome.body += reader.ReadAll();
        outcome.finished = true;
        ++outcome.finishedCount;
    });
}

class HttpBodyReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    // The raw answer to every request of /raw.
    void ServeRaw(const QByteArray& raw) {
        TestHttpResource resource;
        resource.raw = raw;
        server.SetResource("/raw", resource);
    }

    TestHttpServer server;
};

// Every framing a server may use arrives whole, with its status and headers; interim answers,
// chunk extensions and trailers are passed over.
TEST_F(HttpBodyReaderTest, WellFormedAnswersArriveWhole) {
    struct Case {
        const char* name;
        QByteArray raw;
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Tag: a\r\n\r\nhello", 200, "hello"},
        {"until the close", "HTTP/1.0 200 OK\r\nX-Tag: a\r\n\r\nto the end", 200, "to the end"},
        {"chunks with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-Tag: a\r\n\r\n"
         "5;name=value\r\nhello\r\n0006\r\n world\r\n0\r\nX-Trailer: t\r\n\r\n",
         200, "hello world"},
        {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 206 Partial\r\nContent-Length: 2\r\nX-Tag: a\r\n\r\nok",
         206, "ok"},
        {"no content", "HTTP/1.1 204 No Content\r\nX-Tag: a\r\n\r\n", 204, ""},
        {"empty reason", "HTTP/1.1 200\r\nContent-Length: 1\r\nx-tag: a\r\n\r\n!", 200, "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServeRaw(c.raw);
        HttpBodyReader reader;
        Outcome outcome;
        Follow(reader, outcome);
        reader.Get(QUrl(server.Url("raw")));
        ASSERT_TRUE(QTest::qWaitFor([&]() { return outcome.finished; }, kWaitMs));
        EXPECT_EQ(reader.Error(), QNetworkReply::NoError) << reader.ErrorString().toStdString();
        EXPECT_EQ(reader.Status(), c.status);
        EXPECT_EQ(outcome.body, c.body);
        EXPECT_EQ(reader.RawHeader("x-TAG"), "a");
        QTest::qWait(50);
        EXPECT_EQ(outcome.finishedCount, 1);
    }
}

// Malformed answers end with a protocol error (or a closed connection) that says what was wrong;
// a body that broke its framing is never reported as complete.
TEST_F(HttpBodyReaderTest, MalformedAnswersEndWithAClearError) {
    QByteArray manyHeaders = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 200; ++i) manyHeaders += "X-H" + QByteArray::number(i) + ": v\r\n";
    manyHeaders += "Content-Length: 2\r\n\r\nok";
    QByteArray manyTrailers = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n";
    for (int i = 0; i < 200; ++i) manyTrailers += "X-T" + QByteArray::number(i) + ": v\r\n";
    manyTrailers += "\r\n";
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray raw;
        QNetworkReply::NetworkError error;
        const char* text;
    };
    const Case cases[] = {
        {"chunk size not hexadecimal", chunked + "zz\r\nabc\r\n0\r\n\r\n", QNetworkReply::ProtocolFailure,
         "invalid chunk size"},
        {"chunk size overflowing", chunked + "1ffffffffffffffff\r\nabc\r\n0\r\n\r\n", QNetworkReply::ProtocolFailure,
         "invalid chunk size"},
        {"chunk size line without end", chunked + QByteArray(100000, '0'), QNetworkReply::ProtocolFailure,
         "a line longer than"},
        {"chunk not followed by CRLF", chunked + "3\r\nabcXY0\r\n\r\n", QNetworkReply::ProtocolFailure,
         "not followed by CRLF"},
        {"overlong header line", "HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(20000, 'a') + "\r\n\r\n",
         QNetworkReply::ProtocolFailure, "a line longer than"},
        {"too many headers", manyHeaders, QNetworkReply::ProtocolFailure, "more than 100 header lines"},
        {"too many trailers", manyTrailers, QNetworkReply::ProtocolFailure, "more than 100 trailer lines"},
        {"line without CRLF", "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc", QNetworkReply::ProtocolFailure,
         "without CRLF"},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc", QNetworkReply::ProtocolFailure,
         "invalid Content-Length"},
        {"overflowing length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nabc",
         QNetworkReply::ProtocolFailure, "invalid Content-Length"},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
         QNetworkReply::ProtocolFailure, "invalid Content-Length"},
        {"body longer than announced", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef",
         QNetworkReply::ProtocolFailure, "more bytes than its framing announced"},
        {"compressed framing", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
         QNetworkReply::ProtocolFailure, "unsupported Transfer-Encoding"},
        {"folded header", "HTTP/1.1 200 OK\r\nX-A: 1\r\n  folded\r\nContent-Length: 0\r\n\r\n",
         QNetworkReply::ProtocolFailure, "header line without a name"},
        {"no HTTP status", "SSH-2.0-OpenSSH\r\n\r\n", QNetworkReply::ProtocolFailure, "no HTTP/1.x status"},
        {"closed inside a chunk", chunked + "a\r\nabc", QNetworkReply::RemoteHostClosedError,
         "inside the chunked body"},
        {"closed before the length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
         QNetworkReply::RemoteHostClosedError, "with 7 body bytes missing"},
        {"closed inside the head", "HTTP/1.1 200 OK\r\nContent-Le", QNetworkReply::RemoteHostClosedError,
         "before the answer's head ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServeRaw(c.raw);
        HttpBodyReader reader;
        Outcome outcome;
        Follow(reader, outcome);
        reader.Get(QUrl(server.Url("raw")));
        ASSERT_TRUE(QTest::qWaitFor([&]() { return outcome.finished; }, kWaitMs));
        EXPECT_EQ(reader.Error(), c.error) << reader.ErrorString().toStdString();
        EXPECT_TRUE(reader.ErrorString().contains(c.text)) << reader.ErrorString().toStdString();
        EXPECT_FALSE(isReaderAnswerOk(&reader));
        EXPECT_EQ(outcome.finishedCount, 1);
    }
}

// An owner that takes nothing holds the server back: the reader keeps its buffer's worth and the
// socket is not read, so the server can hand the system no more than the connection's buffers,
// whatever chunk it announced. Once the owner takes blocks, the rest comes.
TEST_F(HttpBodyReaderTest, AnOwnerThatTakesNothingHoldsTheServerBack) {
    constexpr qint64 kChunk = 512LL * 1024 * 1024;
    constexpr qint64 kBuffer = 256 * 1024;
    TestHttpResource huge;
    huge.body = QByteArray(1024 * 1024, 'h');
    huge.endless = true;
    huge.cutAfter = kChunk;
    huge.chunkSize = 1024 * 1024;
    huge.chunked = true;
    huge.announcedChunk = kChunk;
    server.SetResource("/huge", huge);
    HttpBodyReader reader;
    reader.SetBufferBytes(kBuffer);
    bool ended = false;
    QObject::connect(&reader, &HttpBodyReader::finished, &reader, [&]() { ended = true; });
    reader.Get(QUrl(server.Url("huge")));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return reader.BytesAvailable() >= kBuffer; }, kWaitMs));
    // The state reached: everything from here on would have to pass a socket nobody reads.
    QTest::qWait(500);
    EXPECT_EQ(reader.BytesAvailable(), kBuffer);
    EXPECT_FALSE(ended);
    ASSERT_EQ(server.Requests("GET", "/huge").size(), 1u);
    EXPECT_LT(server.Requests("GET", "/huge")[0].bodyBytesSent, 64LL * 1024 * 1024);

    qint64 taken = 0;
    QObject::connect(&reader, &HttpBodyReader::readyRead, &reader, [&]() { taken += reader.ReadAll().size(); });
    taken += reader.ReadAll().size();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return taken >= 32LL * 1024 * 1024; }, kWaitMs));
    reader.Abort();
}

// Body limits: an announced length over the limit is refused on the head, a body that passes it
// is refused before the block past it is kept; a silent server meets the transfer time-out.
TEST_F(HttpBodyReaderTest, LimitsAndTimeOutsEndTheTransferWithTheirReason) {
    TestHttpResource big;
    big.body = QByteArray(200000, 'b');
    big.endless = true;
    big.cutAfter = 200000;
    server.SetResource("/big", big);
    big.announcedLength = 1LL << 40;
    server.SetResource("/announced", big);
    TestHttpResource silent;
    silent.body = "late";
    silent.answerDelayMs = 5000;
    server.SetResource("/silent", silent);
    struct Case {
        const char* path;
        const char* text;
    };
    for (const Case& c : {Case{"big", "answer larger than 1000 bytes"},
                          Case{"announced", "answer announced as 1099511627776 bytes, larger than 1000 bytes"},
                          Case{"silent", "Operation canceled"}}) {
        SCOPED_TRACE(c.path);
        HttpBodyReader reader;
        TransferLimits limits;
        limits.maxBodyBytes = 1000;
        reader.SetLimits(limits);
        reader.SetTransferTimeout(300);
        Outcome outcome;
        Follow(reader, outcome);
        reader.Get(QUrl(server.Url(c.path)));
        ASSERT_TRUE(QTest::qWaitFor([&]() { return outcome.finished; }, kWaitMs));
        EXPECT_EQ(reader.Error(), QNetworkReply::OperationCanceledError);
        EXPECT_EQ(reader.ErrorString(), c.text);
        EXPECT_LE(outcome.body.size(), 1000);
    }
}

// The request carries the engine's headers and the range; an error status reads as Qt's did.
TEST_F(HttpBodyReaderTest, TheRequestCarriesItsHeadersAndAnErrorStatusReadsAsBefore) {
    TestHttpResource file;
    file.body = "0123456789";
    server.SetResource("/file", file);
    HttpBodyReader reader;
    ApplyEngineHeaders(reader);
    reader.SetRawHeader("Range", "bytes=4-");
    Outcome outcome;
    Follow(reader, outcome);
    reader.Get(QUrl(server.Url("file")));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return outcome.finished; }, kWaitMs));
    EXPECT_EQ(reader.Status(), 206);
    EXPECT_EQ(outcome.body, "456789");
    EXPECT_EQ(HttpBodyReader::ContentRangeStart(reader.RawHeader("Content-Range")), 4);
    ASSERT_EQ(server.Requests("GET", "/file").size(), 1u);
    EXPECT_EQ(server.Requests("GET", "/file")[0].userAgent, EngineUserAgent());
    EXPECT_EQ(server.Requests("GET", "/file")[0].range, "bytes=4-");

    HttpBodyReader missing;
    Outcome none;
    Follow(missing, none);
    missing.Get(QUrl(server.Url("nothing-here")));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return none.finished; }, kWaitMs));
    EXPECT_EQ(missing.Status(), 404);
    EXPECT_EQ(missing.Error(), QNetworkReply::ContentNotFoundError);
    EXPECT_TRUE(missing.ErrorString().contains("server replied: Not Found")) << missing.ErrorString().toStdString();
}

TEST(HttpBodyReaderRules, ContentRangeStart) {
    struct Case {
        const char* header;
        int64_t start;
    };
    for (const Case& c : {Case{"bytes 0-9/10", 0}, Case{" bytes 100-199/*", 100}, Case{"bytes -5-9/10", -1},
                          Case{"bytes 99999999999999999999-1/2", -1}, Case{"items 1-2/3", -1},
                          Case{"bytes 12", -1}, Case{"", -1}}) {
        EXPECT_EQ(HttpBodyReader::ContentRangeStart(c.header), c.start) << c.header;
    }
}

// Over TLS the peer must verify against the trusted certificates: an untrusted server fails the
// handshake before any request; a trusted one answers.
TEST(HttpBodyReaderTls, OnlyATrustedCertificateIsAccepted) {
    TestHttpsServer tls;
    ASSERT_TRUE(tls.Start()) << "the openssl program makes the test's certificate";
    tls.SetAnswer("/doc", 200, {}, "secure document");
    {
        HttpBodyReader reader;
        Outcome outcome;
        Follow(reader, outcome);
        reader.Get(QUrl(tls.Url("doc")));
        ASSERT_TRUE(QTest::qWaitFor([&]() { return outcome.finished; }, kWaitMs));
        EXPECT_EQ(reader.Error(), QNetworkReply::SslHandshakeFailedError) << reader.ErrorString().toStdString();
        EXPECT_TRUE(outcome.body.isEmpty());
        EXPECT_EQ(tls.Requests("/doc"), 0);
    }
    tls.Trust();
    HttpBodyReader reader;
    Outcome outcome;
    Follow(reader, outcome);
    reader.Get(QUrl(tls.Url("doc")));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return outcome.finished; }, kWaitMs));
    EXPECT_EQ(reader.Error(), QNetworkReply::NoError) << reader.ErrorString().toStdString();
    EXPECT_EQ(outcome.body, "secure document");
}

// The application's HTTP proxy carries plain requests as Qt's requests did: the whole address
// goes to the proxy. Loopback addresses never take it.
TEST(HttpBodyReaderProxy, AnHttpProxyRelaysThePlainRequest) {
    TestProxiedServer loopback;
    ASSERT_TRUE(loopback.Start());
    TestHttpResource file;
    file.body = "through the proxy";
    loopback.upstream.SetResource("/doc", file);
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), loopback.proxy.Port()));
    HttpBodyReader reader;
    Outcome outcome;
    Follow(reader, outcome);
    reader.Get(QUrl(QStringLiteral("http://updates.pixelmend.test/doc")));
    const bool ended = QTest::qWaitFor([&]() { return outcome.finished; }, kWaitMs);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(ended);
    EXPECT_EQ(reader.Error(), QNetworkReply::NoError) << reader.ErrorString().toStdString();
    EXPECT_EQ(outcome.body, "through the proxy");
    EXPECT_TRUE(loopback.Relayed("GET", "http://updates.pixelmend.test/doc"));
}

}  // namespace
