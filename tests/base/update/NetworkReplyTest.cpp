/*
 * Checks which finished replies count as good, using real requests to a loopback server. Each case
 * installs a resource, sends a request built by MakeEngineRequest and waits for its end before
 * judging the reply. A refused connection and a null reply must both count as bad.
 */
#include <memory>

#include <gtest/gtest.h>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include "tests/support/TestHttpServer.h"
#include "src/base/update/NetworkReply.h"

namespace {

TEST(NetworkReply, OnlyStatus200And206WithoutErrorAreGood) {
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    const std::pair<int, bool> cases[] = {{200, true},  {206, true},  {204, false}, {301, false},
                                          {302, false}, {404, false}, {416, false}, {500, false}};
    QNetworkAccessManager manager;
    for (const auto& [status, good] : cases) {
        TestHttpResource resource;
        resource.status = status;
        // HTTP allows no body in a 204 answer.
        if (status != 204) resource.body = "body";
        // Set for each status, though it matters for 301 and 302: a followed redirect would show
        // up as a GET for /elsewhere.
        resource.location = server.Url("elsewhere").toLatin1();
        server.SetResource("/status", resource);
        std::unique_ptr<QNetworkReply> reply(manager.get(MakeEngineRequest(QUrl(server.Url("status")))));
        ASSERT_TRUE(QTest::qWaitFor([&]() { return reply->isFinished(); }, 15000)) << status;
        EXPECT_EQ(isNetworkReplyOk(reply.get()), good) << status;
    }
    EXPECT_FALSE(isNetworkReplyOk(nullptr));
    // Redirects are answers of their own, never followed.
    EXPECT_TRUE(server.Requests("GET", "/elsewhere").empty());
}

TEST(NetworkReply, RefusedConnectionIsNotGood) {
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    // The address is taken while the server runs, because its port is needed after Stop.
    const QString url = server.Url("gone");
    server.Stop();
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(MakeEngineRequest(QUrl(url))));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return reply->isFinished(); }, 15000));
    EXPECT_FALSE(isNetworkReplyOk(reply.get()));
}

}  // namespace
