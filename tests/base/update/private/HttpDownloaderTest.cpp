// The update-check client's HTTP downloader against the loopback server: shared transfers and the
// result cache, redirects and their limits, empty addresses, time-outs, body limits and aborts.

#include <vector>

#include <gtest/gtest.h>
#include <QObject>
#include <QTest>

#include "tests/support/TestHttpServer.h"
#include "tests/support/TestHttpsServer.h"
#include "tests/base/update/DownloadTestSupport.h"
#include "tests/base/update/UpdateTestSupport.h"
#include "src/base/update/NetworkReply.h"
#include "src/base/update/private/HttpDownloader.h"

namespace {

// Well above the time-outs and deadlines the tests set (300 and 500 ms), so an answer that does
// not come ends as a failed assertion instead of a hang.
constexpr int kWaitMs = 10000;

struct Answer {
    // Starts at -1 so that an untouched entry differs from status 0, which the downloader reports
    // when no HTTP answer came.
    int status = -1;
    QString error;
    QByteArray data;
    QString note;
    void* userdata1 = nullptr;
    void* userdata2 = nullptr;
};

// Receives answers through the slot the downloader calls by name.
class Receiver : public QObject {
    Q_OBJECT
public:
    std::vector<Answer> answers;
public slots:
    // The name is looked up at run time, so a renamed slot or changed parameters still compile but
    // no longer receive answers. The lookup needs Q_OBJECT and the .moc include at the end of the
    // file.
    void onDone(int httpStatusCode, QString httpError, const QByteArray& data, const QString& note,
                void* userdata1, void* userdata2) {
        answers.push_back({httpStatusCode, httpError, data, note, userdata1, userdata2});
    }
};

// The tests drive the one shared HttpDownloader against a server of their own. Get queues a
// request, WaitFor runs the event loop until the receiver holds enough answers, and the server's
// request log shows what really went over the wire. Limits changed by a test live in the
// singleton, so TearDown has to put them back.
class HttpDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    void TearDown() override {
        // Transfers still open are dropped first, so that they do not run on into the next test
        // while its server and limits are being set up.
        HttpDownloader::GetInstance().AbortAll();
        // These are the values the other tests count on: 30 seconds of silence, 16 MiB of body and
        // the document deadline. TearDown also runs after a failed ASSERT, so a test that stops
        // early does not leave its small limits behind.
        HttpDownloader::GetInstance().SetTransferTimeoutMs(30000);
        HttpDownloader::GetInstance().SetMaxBodyBytes(16 * 1024 * 1024);
        HttpDownloader::GetInstance().SetDeadlineMs(kDocumentDeadlineMs);
    }
    // Replaces whatever the path served before. A status of 0 gives a normal 200 answer, and
    // `location` matters for the redirect cases.
    void Serve(const QByteArray& path, const QByteArray& body, int status = 0,
               const QByteArray& location = {}) {
        TestHttpResource resource;
        resource.body = body;
        resource.status = status;
        resource.location = location;
        server.SetResource(path, resource);
    }
    void Get(const QString& url, Receiver* receiver, const QString& note, bool useCache, void* u1 = nullptr,
             void* u2 = nullptr) {
        HttpDownloader::GetInstance().Download(
            DownloadRequest(QUrl(url), receiver, "onDone", note, u1, u2, useCache));
    }
    // True once at least `count` answers are in; a test that must rule out a surplus answer checks
    // the size itself.
    static bool WaitFor(const Receiver& receiver, size_t count) {
        return QTest::qWaitFor([&]() { return receiver.answers.size() >= count; }, kWaitMs);
    }

    TestHttpServer server;
};

TEST_F(HttpDownloaderTest, CachedRequestsShareOneTransferAndLaterOnesNeedNone) {
    TestHttpResource slow;
    slow.body = "document";
    // The delay keeps the first transfer open while the second request is made, so that they can
    // share it.
    slow.answerDelayMs = 200;
    server.SetResource("/doc.json", slow);
    Receiver first, second, later;
    // Only the address matters. The first request passes it as userdata1 and the second as
    // userdata2, which shows that requests sharing a transfer still keep their own note and
    // pointers.
    int marker = 0;
    Get(server.Url("doc.json"), &first, "one", true, &marker);
    Get(server.Url("doc.json"), &second, "two", true, nullptr, &marker);
    ASSERT_TRUE(WaitFor(first, 1) && WaitFor(second, 1));
    EXPECT_EQ(server.Requests("GET", "/doc.json").size(), 1u);
    for (const Receiver* receiver : {&first, &second}) {
        ASSERT_EQ(receiver->answers.size(), 1u);
        EXPECT_EQ(receiver->answers[0].status, 200);
        EXPECT_EQ(receiver->answers[0].error, "");
        EXPECT_EQ(receiver->answers[0].data, "document");
    }
    EXPECT_EQ(first.answers[0].note, "one");
    EXPECT_EQ(first.answers[0].userdata1, &marker);
    EXPECT_EQ(second.answers[0].note, "two");
    EXPECT_EQ(second.answers[0].userdata2, &marker);

    // Answered from memory, yet never inside the call.
    Get(server.Url("doc.json"), &later, "three", true);
    // No event loop has run since Get, so an entry here would mean that the slot was called from
    // inside Download. Callers may rely on their own code finishing first.
    EXPECT_TRUE(later.answers.empty());
    ASSERT_TRUE(WaitFor(later, 1));
    EXPECT_EQ(later.answers[0].data, "document");
    EXPECT_EQ(server.Requests("GET", "/doc.json").size(), 1u);

    // Without the cache option the address is fetched again.
    Serve("/doc.json", "changed");
    Receiver fresh;
    Get(server.Url("doc.json"), &fresh, "four", false);
    ASSERT_TRUE(WaitFor(fresh, 1));
    EXPECT_EQ(fresh.answers[0].data, "changed");
    EXPECT_EQ(server.Requests("GET", "/doc.json").size(), 2u);
}

TEST_F(HttpDownloaderTest, FailedTransfersAreNotCached) {
    Serve("/gone.json", "missing", 404);
    Receiver first;
    // Both requests allow the cache, so the second one reaching the server can only mean that the
    // 404 was not stored.
    Get(server.Url("gone.json"), &first, "a", true);
    ASSERT_TRUE(WaitFor(first, 1));
    EXPECT_EQ(first.answers[0].status, 404);
    EXPECT_EQ(first.answers[0].error, "404: Not Found");
    // The server did send the body "missing"; a failed answer is delivered without it, so
    // receivers cannot mistake an error page for a document.
    EXPECT_TRUE(first.answers[0].data.isEmpty());

    Serve("/gone.json", "back");
    Receiver second;
    Get(server.Url("gone.json"), &second, "b", true);
    ASSERT_TRUE(WaitFor(second, 1));
    EXPECT_EQ(second.answers[0].status, 200);
    EXPECT_EQ(second.answers[0].data, "back");
    EXPECT_EQ(server.Requests("GET", "/gone.json").size(), 2u);
}

TEST_F(HttpDownloaderTest, ARedirectIsFollowedOnceWithTheEnginesHeaders) {
    // Two hops are laid out: old.json leads to new.json, which leads to third.json. Only the first
    // is followed, so the 301 of new.json becomes the final answer and third.json is not
    // requested.
    Serve("/old.json", "", 302, "new.json");  // relative: resolved against the request
    Serve("/new.json", "", 301, server.Url("third.json").toUtf8());
    Serve("/third.json", "never");
    Receiver receiver;
    int marker = 0;
    Get(server.Url("old.json"), &receiver, "note", false, &marker, &marker);
    ASSERT_TRUE(WaitFor(receiver, 1));
    ASSERT_EQ(receiver.answers.size(), 1u);
    EXPECT_EQ(receiver.answers[0].status, 301);
    EXPECT_EQ(receiver.answers[0].note, "note");
    // The note and the pointers belong to the original request and must survive the second
    // transfer that the redirect starts.
    EXPECT_EQ(receiver.answers[0].userdata1, &marker);
    EXPECT_EQ(server.Requests("GET", "/new.json").size(), 1u);
    EXPECT_TRUE(server.Requests("GET", "/third.json").empty());
    // Covers the request made by the redirect as well as the first one.
    for (const TestHttpRequest& request : server.Requests()) EXPECT_EQ(request.userAgent, EngineUserAgent());
}

TEST_F(HttpDownloaderTest, RedirectsLeavingTheWebAreRefused) {
    for (const QByteArray& location : {QByteArray("file:///etc/passwd"), QByteArray("ftp://127.0.0.1/x")}) {
        // The fixture's server is shared by both rounds. Clearing its log makes the count of one
        // below stand for this address alone: the request for jump.json and nothing after it.
        server.ClearLog();
        Serve("/jump.json", "body of the redirect", 302, location);
        Receiver receiver;
        Get(server.Url("jump.json"), &receiver, "n", false);
        ASSERT_TRUE(WaitFor(receiver, 1)) << location.constData();
        // The redirect's own status is kept, so a refusal is recognised by the error text and not
        // by the status.
        EXPECT_EQ(receiver.answers[0].status, 302);
        EXPECT_TRUE(receiver.answers[0].error.contains("refused")) << receiver.answers[0].error.toStdString();
        EXPECT_TRUE(receiver.answers[0].data.isEmpty());
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST_F(HttpDownloaderTest, AnEmptyAddressIsAnErrorWithoutTraffic) {
    updatetest::LogCapture log;
    Receiver receiver;
    Get(QString(), &receiver, "empty", true);
    // Even this answer comes through the event loop like the others, so callers need no special
    // path for an empty address.
    ASSERT_TRUE(WaitFor(receiver, 1));
    EXPECT_EQ(receiver.answers[0].status, 0);
    EXPECT_EQ(receiver.answers[0].error, "Downloading url is empty!");
    EXPECT_EQ(receiver.answers[0].note, "empty");
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "Downloading url is empty!"), 1);
}

TEST_F(HttpDownloaderTest, ASilentServerAndAnOversizedBodyEndInErrors) {
    // The server would answer after 5000 ms, so 300 ms of silence ends the transfer first. No head
    // has arrived by then, hence status 0.
    HttpDownloader::GetInstance().SetTransferTimeoutMs(300);
    TestHttpResource silent;
    silent.body = "late";
    silent.answerDelayMs = 5000;
    server.SetResource("/silent.json", silent);
    Receiver quiet;
    Get(server.Url("silent.json"), &quiet, "quiet", true);
    ASSERT_TRUE(WaitFor(quiet, 1));
    EXPECT_EQ(quiet.answers[0].status, 0);
    EXPECT_FALSE(quiet.answers[0].error.isEmpty());

    // The body is 200 times the limit. The error names the limit in force, and what had been read
    // is not handed over.
    HttpDownloader::GetInstance().SetMaxBodyBytes(1000);
    Serve("/big.bin", QByteArray(200000, 'x'));
    Receiver big;
    Get(server.Url("big.bin"), &big, "big", false);
    ASSERT_TRUE(WaitFor(big, 1));
    EXPECT_TRUE(big.answers[0].error.contains("larger than 1000 bytes"))
        << big.answers[0].error.toStdString();
    EXPECT_TRUE(big.answers[0].data.isEmpty());
}

// The update check against a server that floods it, without a length, with endless small chunks
// or with one chunk said to be 512 MiB and sent as fast as the server can: the reader holds a
// bounded buffer and leaves the socket unread while it is full, blocks are counted before they are
// kept, so the process's memory rises by the 16 MiB limit and a few MiB of buffers, however late
// or early the event loop runs.
TEST_F(HttpDownloaderTest, AFloodKeepsTheUpdateCheckWithinItsMemory) {
    // The 16 MiB body limit plus 64 MiB of room for buffers and noise in the measurement. The
    // server has up to 512 MiB to send, so a client that kept reading into memory would go far
    // past 80 MiB.
    constexpr long kMaxRiseMiB = 16 + 64;
    struct Case {
        const char* name;
        bool chunked;
        // The value -1 announces no special chunk size; only the last case claims 512 MiB for a
        // single chunk.
        qint64 announcedChunk;
    };
    for (const Case& c : {Case{"no length", false, -1}, Case{"many chunks", true, -1},
                          Case{"one huge chunk", true, 512LL * 1024 * 1024}}) {
        SCOPED_TRACE(c.name);
        TestHttpResource flood;
        flood.body = QByteArray(256 * 1024, 'n');
        flood.endless = true;
        // Gives the endless body an end, so that a client that fails to stop reading does not keep
        // the server sending forever.
        flood.cutAfter = 512LL * 1024 * 1024;
        flood.chunkSize = 256 * 1024;
        flood.chunked = c.chunked;
        flood.announcedChunk = c.announcedChunk;
        server.SetResource("/news.json", flood);
        Receiver flooded;
        // Made after the server's 256 KiB block and before the request, so the block is not
        // counted as part of the transfer's rise.
        const MemoryRise rise;
        Get(server.Url("news.json"), &flooded, "news", false);
        ASSERT_TRUE(WaitFor(flooded, 1));
        // Where memory cannot be measured only this check is skipped; the error and the empty data
        // are still required.
        if (MemoryRise::kMeasurable) EXPECT_LT(rise.PeakMiB(), kMaxRiseMiB);
        EXPECT_TRUE(flooded.answers[0].error.contains("larger than")) << flooded.answers[0].error.toStdString();
        EXPECT_TRUE(flooded.answers[0].data.isEmpty());
    }
}

// The update check against a server that sends a byte every 100 ms: never silent long enough for
// the transfer time-out, so only the deadline ends it; and a huge "Content-Length" is refused on
// the head, before its body.
TEST_F(HttpDownloaderTest, ATrickleEndsAtTheDeadlineAndAHugeLengthOnItsHead) {
    TestHttpResource trickle;
    trickle.body = "{\"news\":[]}";
    trickle.endless = true;
    trickle.chunkSize = 1;
    trickle.chunkDelayMs = 100;
    // 100 bytes at 100 ms each take ten seconds, twenty times the 500 ms deadline set below.
    trickle.cutAfter = 100;  // ten seconds
    server.SetResource("/news.json", trickle);
    HttpDownloader::GetInstance().SetDeadlineMs(500);
    Receiver slow;
    Get(server.Url("news.json"), &slow, "news", true);
    ASSERT_TRUE(WaitFor(slow, 1));
    EXPECT_TRUE(slow.answers[0].error.contains("no complete answer in 0.5 s"))
        << slow.answers[0].error.toStdString();
    EXPECT_TRUE(slow.answers[0].data.isEmpty());
    ASSERT_EQ(server.Requests("GET", "/news.json").size(), 1u);
    // Fewer than 100 bytes sent shows that the client hung up at the deadline. About five are
    // expected, but the bound is wide so that a slow machine does not fail the test.
    EXPECT_LT(server.Requests("GET", "/news.json")[0].bodyBytesSent, 100);

    // With the normal deadline back, the second half can only end quickly because of the announced
    // length.
    HttpDownloader::GetInstance().SetDeadlineMs(kDocumentDeadlineMs);
    // 1 << 40 is 1099511627776, the number the error must name. The body itself still trickles, so
    // the limit cannot have been reached by counting received bytes.
    trickle.announcedLength = 1LL << 40;
    server.SetResource("/huge.json", trickle);
    Receiver huge;
    Get(server.Url("huge.json"), &huge, "huge", false);
    ASSERT_TRUE(WaitFor(huge, 1));
    EXPECT_TRUE(huge.answers[0].error.contains("announced as 1099511627776 bytes"))
        << huge.answers[0].error.toStdString();
    // The client has its answer before the server notices the closed connection. The byte count is
    // final only after that, so it is read once the close has been recorded.
    ASSERT_TRUE(
        QTest::qWaitFor([&]() { return server.Requests("GET", "/huge.json")[0].closedMsecs >= 0; }, kWaitMs));
    // 50 bytes are five seconds of trickle, which leaves time for the head to arrive and the close
    // to be noticed, yet is half of the full 100.
    EXPECT_LE(server.Requests("GET", "/huge.json")[0].bodyBytesSent, 50);
}

TEST_F(HttpDownloaderTest, AbortAllAnswersNobody) {
    TestHttpResource slow;
    slow.body = "x";
    slow.answerDelayMs = 500;
    server.SetResource("/a.json", slow);
    server.SetResource("/b.json", slow);
    Receiver receiver;
    Get(server.Url("a.json"), &receiver, "a", true);
    Get(server.Url("b.json"), &receiver, "b", false);
    Get(server.Url("a.json"), &receiver, "a2", true);  // waits for the first
    // Called before the event loop runs again, with three requests pending: two transfers of their
    // own and one waiting for a shared result. The waiting one must be dropped too.
    HttpDownloader::GetInstance().AbortAll();
    // Twice the server's 500 ms delay, so an answer that survived the abort would have arrived by
    // the check.
    QTest::qWait(1000);
    EXPECT_TRUE(receiver.answers.empty());
}

TEST_F(HttpDownloaderTest, AReceiverDestroyedBeforeItsAnswerGetsNothing) {
    TestHttpResource slow;
    slow.body = "x";
    slow.answerDelayMs = 200;
    server.SetResource("/a.json", slow);
    // Allocated by hand because it has to die in the middle of the test, while its request is
    // still pending.
    auto* receiver = new Receiver;
    Get(server.Url("a.json"), receiver, "a", false);
    delete receiver;
    Receiver witness;
    // Asks without the cache and after the first request, with the same 200 ms delay, so its
    // answer marks the time by which the first is over. The test passes if delivery to the deleted
    // receiver does no harm.
    Get(server.Url("a.json"), &witness, "b", false);
    ASSERT_TRUE(WaitFor(witness, 1));  // the first answer came and went without a receiver
}

// A request with a body goes out as a POST with its content type; the answer comes back as a GET's.
TEST_F(HttpDownloaderTest, ABodyIsPostedWithItsContentType) {
    Serve("/check", "{\"version\":\"9.1\"}");
    Receiver receiver;
    int marker = 0;
    const QByteArray body = R"({"product":"pixelmend","lang":"en"})";
    // This overload takes the body and its content type ahead of the receiver; the arguments after
    // them are the same as in Get.
    HttpDownloader::GetInstance().Download(DownloadRequest(QUrl(server.Url("check")), body,
                                                           "application/json", &receiver, "onDone", "post",
                                                           &marker, nullptr, false));
    ASSERT_TRUE(WaitFor(receiver, 1));
    ASSERT_EQ(receiver.answers.size(), 1u);
    EXPECT_EQ(receiver.answers[0].status, 200);
    EXPECT_TRUE(receiver.answers[0].error.isEmpty()) << receiver.answers[0].error.toStdString();
    EXPECT_EQ(receiver.answers[0].data, "{\"version\":\"9.1\"}");
    EXPECT_EQ(receiver.answers[0].userdata1, &marker);
    const auto posts = server.Requests("POST", "/check");
    ASSERT_EQ(posts.size(), 1u);
    // The body must arrive byte for byte, and the empty list of GET requests below shows that the
    // address was not also fetched the ordinary way.
    EXPECT_EQ(posts[0].body, body);
    EXPECT_EQ(posts[0].contentType, "application/json");
    EXPECT_EQ(posts[0].userAgent, EngineUserAgent());
    EXPECT_TRUE(server.Requests("GET").empty());
}

// Over TLS a redirect to another https address is followed; one to plain http is refused and the
// plain server never hears from the client.
TEST_F(HttpDownloaderTest, AnHttpsAnswerNeverRedirectsToPlainHttp) {
    TestHttpsServer tls;
    ASSERT_TRUE(tls.Start()) << "the openssl program makes the test's certificate";
    tls.Trust();
    // The plain server really offers this document, so following the downgrade would succeed with
    // status 200. A refusal can therefore only come from the downloader.
    Serve("/doc.json", "plain document");
    tls.SetAnswer("/final.json", 200, {}, "secure document");
    // The two redirects differ in their target's scheme: up.json stays on https, down.json leads
    // to plain http.
    tls.SetAnswer("/up.json", 302, tls.Url("final.json").toUtf8(), {});
    tls.SetAnswer("/down.json", 302, server.Url("doc.json").toUtf8(), "body of the redirect");

    Receiver followed;
    Get(tls.Url("up.json"), &followed, "up", false);
    ASSERT_TRUE(WaitFor(followed, 1));
    EXPECT_EQ(followed.answers[0].status, 200);
    EXPECT_EQ(followed.answers[0].data, "secure document") << followed.answers[0].error.toStdString();
    // Shows that the document came from the redirect's target through one further request.
    EXPECT_EQ(tls.Requests("/final.json"), 1);

    Receiver refused;
    Get(tls.Url("down.json"), &refused, "down", false);
    ASSERT_TRUE(WaitFor(refused, 1));
    EXPECT_EQ(refused.answers[0].status, 302);
    EXPECT_TRUE(refused.answers[0].error.contains("refused")) << refused.answers[0].error.toStdString();
    // The redirect carried a body of its own, which must not reach the receiver as if it were the
    // document.
    EXPECT_TRUE(refused.answers[0].data.isEmpty());
    EXPECT_EQ(tls.Requests("/down.json"), 1);
    EXPECT_TRUE(server.Requests().empty()) << "the plain server was never asked";
}

}  // namespace

#include "HttpDownloaderTest.moc"
