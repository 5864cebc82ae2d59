/*
 * Tests the fetch of one document, which must end in exactly one signal: the whole body or an
 * error. The fixture's Fetch attaches fresh spies to a request object, starts it against the
 * loopback server and waits until either signal has come. The tests then read the spies, so they
 * always describe the latest Fetch. Covered are good answers, HTTP errors, redirects, long error
 * pages, reuse of one object and a closed port.
 */
#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/TestHttpServer.h"
#include "src/base/update/RequestNewVersionInfo.h"

namespace {

constexpr int kWaitMs = 15000;

class RequestNewVersionInfoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    // Runs one request and waits for its outcome.
    void Fetch(RequestNewVersionInfo& request, const QString& path) {
        // New spies for each call start at zero, so a reused request object is judged on its
        // current run and not on signals from an earlier one. They must be attached before Request
        // is called.
        dataSpy = std::make_unique<QSignalSpy>(&request, &RequestNewVersionInfo::sig_updateinfo);
        errorSpy = std::make_unique<QSignalSpy>(&request, &RequestNewVersionInfo::sig_updateinfo_error);
        request.Request(server.Url(path));
        // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(QTest::qWaitFor([&]() { return dataSpy->count() + errorSpy->count() > 0; }, kWaitMs));
        // A second report would follow at once from the same reply.
        QTest::qWait(50);
    }

    TestHttpServer server;
    std::unique_ptr<QSignalSpy> dataSpy;
    std::unique_ptr<QSignalSpy> errorSpy;
};

TEST_F(RequestNewVersionInfoTest, GoodAnswersDeliverTheWholeBodyOnce) {
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        int chunkSize;
        int delayMs;
    };
    // The 18 bytes of "first-second-third" go out in pieces of 6, so three parts arrive 150 ms
    // apart and must still be delivered as one body in one signal. The empty case shows that a
    // good answer without content is data and not an error.
    const Case cases[] = {
        {"empty", QByteArray(), 0, 64 * 1024, 0},
        {"three delayed chunks", "first-second-third", 0, 6, 150},
        {"partial content", "ranged document", 206, 64 * 1024, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpResource resource;
        resource.body = c.body;
        resource.status = c.status;
        resource.chunkSize = c.chunkSize;
        resource.chunkDelayMs = c.delayMs;
        server.SetResource("/doc", resource);
        RequestNewVersionInfo request;
        Fetch(request, "doc");
        ASSERT_EQ(dataSpy->count(), 1);
        EXPECT_EQ(errorSpy->count(), 0);
        EXPECT_EQ(dataSpy->at(0).at(0).toByteArray(), c.body);
    }
    const auto requests = server.Requests("GET", "/doc");
    // One GET for each of the three cases: a good answer is not asked for twice.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].userAgent.startsWith("Pixelmend/")) << requests[0].userAgent.constData();
}

TEST_F(RequestNewVersionInfoTest, NotFoundAndRedirectAreErrorsWithoutData) {
    TestHttpResource missing;
    missing.status = 404;
    missing.body = "this page does not exist";
    server.SetResource("/missing", missing);
    TestHttpResource moved;
    moved.status = 302;
    moved.location = server.Url("target").toLatin1();
    server.SetResource("/moved", moved);
    TestHttpResource target;
    target.body = "redirected body";
    server.SetResource("/target", target);

    // The same object serves both fetches, so an error must leave it able to start another
    // request.
    RequestNewVersionInfo request;
    Fetch(request, "missing");
    EXPECT_EQ(dataSpy->count(), 0);
    ASSERT_EQ(errorSpy->count(), 1);
    // Argument 0 of the error signal is Qt's error code; argument 1 is a text.
    EXPECT_EQ(errorSpy->at(0).at(0).value<QNetworkReply::NetworkError>(),
              QNetworkReply::ContentNotFoundError);

    Fetch(request, "moved");
    EXPECT_EQ(dataSpy->count(), 0);
    ASSERT_EQ(errorSpy->count(), 1);
    // The redirect is not followed.
    EXPECT_TRUE(server.Requests("GET", "/target").empty());
}

// An error page longer than the reader's buffer still ends with its status, not with the
// transfer time-out of a body nobody takes.
TEST_F(RequestNewVersionInfoTest, ALongErrorPageEndsWithItsStatus) {
    TestHttpResource missing;
    missing.status = 404;
    missing.body = QByteArray(2 * 1024 * 1024, 'e');
    server.SetResource("/missing", missing);
    RequestNewVersionInfo request;
    // Three seconds is well below the 15 seconds that Fetch waits. A stalled body would thus end
    // with a different error code and fail the check below, instead of running out the wait.
    request.SetTransferTimeout(3000);
    Fetch(request, "missing");
    EXPECT_EQ(dataSpy->count(), 0);
    ASSERT_EQ(errorSpy->count(), 1);
    EXPECT_EQ(errorSpy->at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::ContentNotFoundError)
        << errorSpy->at(0).at(1).toString().toStdString();
}

TEST_F(RequestNewVersionInfoTest, SecondRequestStartsEmpty) {
    TestHttpResource first;
    // The first body is longer than the second on purpose: bytes left over in a shared buffer
    // would make the second result too long.
    first.body = "the first, longer document";
    server.SetResource("/a", first);
    TestHttpResource second;
    second.body = "second";
    server.SetResource("/b", second);
    RequestNewVersionInfo request;
    Fetch(request, "a");
    ASSERT_EQ(dataSpy->count(), 1);
    Fetch(request, "b");
    ASSERT_EQ(dataSpy->count(), 1);
    EXPECT_EQ(dataSpy->at(0).at(0).toByteArray(), QByteArray("second"));
}

TEST_F(RequestNewVersionInfoTest, ClosedPortIsAnError) {
    TestHttpServer closed;
    ASSERT_TRUE(closed.Start());
    const QString url = closed.Url("doc");
    closed.Stop();
    RequestNewVersionInfo request;
    // This test uses a spy of its own because Fetch builds its addresses from the fixture's
    // running server.
    QSignalSpy errors(&request, &RequestNewVersionInfo::sig_updateinfo_error);
    request.Request(url);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return errors.count() > 0; }, kWaitMs));
    // Any error will do; the test does not tie itself to one code for a refused connection.
    EXPECT_NE(errors.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::NoError);
}

}  // namespace
