// The application-wide proxy and its test: through a loopback HTTP proxy that relays to the
// loopback test server. The update server's name is never resolved: only the proxy sees it.

#include <cstdlib>

#include <gtest/gtest.h>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "tests/support/TestHttpServer.h"
#include "tests/support/TestProxiedServer.h"
#include "tests/base/update/UpdateTestSupport.h"
#include "src/base/update/UpdateProcess.h"

using namespace updatetest;

namespace {

// Upper limit for one proxy test to report its end. A passing run returns as soon as the signal
// arrives, so a large value costs time only when something fails.
constexpr int kWaitMs = 15000;
const QString kRoot = QStringLiteral("http://updates.pixelmend.test/");
// Must match the emitted note letter for letter, unusual spelling included, because the tests look
// for the whole string in the list of notes.
const QString kFailed = QStringLiteral("Networkproxy test failed! Use direct connnection");

// The application proxy, the update server root and the http_proxy variable belong to the whole
// process, not to the fixture, so what one test sets would leak into the next unless TearDown puts
// it back.
class NetworkProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loopback.Start());
        UpdateProcess::SetUpdateServerRoot(kRoot);
    }
    void TearDown() override {
        unsetenv("http_proxy");
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        UpdateProcess::SetUpdateServerRoot(QString());
    }
    // Waits for the test's end; true when exactly one came and it said `passed`.
    ::testing::AssertionResult EndsOnceWith(bool passed) {
        // qWaitFor runs the event loop, which the network replies and queued signals need in order
        // to arrive.
        if (!QTest::qWaitFor([&]() { return done.count() > 0; }, kWaitMs))
            return ::testing::AssertionFailure() << "no sig_networktest_done";
        // Gives a second end signal time to arrive. Without this pause the count below would be
        // read right after the first one, and a doubled report would pass.
        QTest::qWait(100);
        if (done.count() != 1) return ::testing::AssertionFailure() << done.count() << " ends";
        if (done.at(0).at(0).toBool() != passed) return ::testing::AssertionFailure() << "result " << !passed;
        return ::testing::AssertionSuccess();
    }
    // Argument 1 of each recorded signal is the text; argument 0 is a number, which the empty-host
    // test expects to be 2.
    QStringList Notes() const {
        QStringList notes;
        for (const auto& args : info) notes << args.at(1).toString();
        return notes;
    }
    bool ProxyRelayedHead() const { return loopback.Relayed("HEAD", kRoot.toLatin1()); }

    TestProxiedServer loopback;
    // These references bind to members of loopback, so loopback has to be declared before them.
    TestHttpServer& upstream = loopback.upstream;
    TestHttpProxy& proxy = loopback.proxy;
    UpdateProcess process;
    // Both spies connect while the fixture is being built, after process exists and before a test
    // calls it. A signal sent from inside SetNetworkProxy itself is therefore recorded too.
    QSignalSpy done{&process, &UpdateProcess::sig_networktest_done};
    QSignalSpy info{&process, &UpdateProcess::sig_update_info};
};

TEST_F(NetworkProxyTest, AnEmptyHostIsRefusedAndTheProxyKept) {
    // Port 1 serves as a recognisable earlier setting: the comparison at the end shows that the
    // refused call left it in place.
    const QNetworkProxy before(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1);
    QNetworkProxy::setApplicationProxy(before);
    process.SetNetworkProxy(QNetworkProxy::HttpProxy, QString(), 8080, QStringLiteral("u"),
                            QStringLiteral("p"));
    EXPECT_TRUE(EndsOnceWith(false));
    EXPECT_EQ(Notes(), QStringList{"Networkproxy can't be set when hostaddress is empty!"});
    EXPECT_EQ(info.at(0).at(0).toInt(), 2);
    EXPECT_EQ(QNetworkProxy::applicationProxy(), before);
}

TEST_F(NetworkProxyTest, AClosedProxyPortFailsTheTest) {
    QTcpServer closed;
    // Listening without a port number lets the system pick a free one. Once the socket is closed,
    // a connection to that port is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    process.SetNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port, QString(),
                            QString());
    EXPECT_TRUE(EndsOnceWith(false));
    EXPECT_TRUE(Notes().contains(kFailed));
    EXPECT_FALSE(Notes().contains("Networkproxy test pass!"));
    // A failed test does not undo the setting: the application proxy still names the dead port.
    EXPECT_EQ(QNetworkProxy::applicationProxy().port(), port);
    EXPECT_TRUE(upstream.Requests().empty());
}

TEST_F(NetworkProxyTest, AWorkingProxyPassesWithoutShowingItsCredentials) {
    LogCapture log;
    process.SetNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.Port(),
                            QStringLiteral("alice-user"), QStringLiteral("s3cret-word"));
    EXPECT_TRUE(EndsOnceWith(true));
    // The complete list is compared, so an additional note, a missing one or another order fails.
    // The first note names type, address and port, but neither user nor password.
    EXPECT_EQ(
        Notes(),
        (QStringList{QStringLiteral("Set Networkproxy, proxy type: HttpProxy, address: 127.0.0.1, port: %1")
                         .arg(proxy.Port()),
                     "Start test network proxy", "Networkproxy test pass!"}));
    EXPECT_TRUE(ProxyRelayedHead());
    EXPECT_EQ(upstream.Requests("HEAD", "/").size(), 1u);
    for (const QString& note : Notes())
        EXPECT_FALSE(note.contains("alice") || note.contains("s3cret")) << note.toStdString();
    for (const CLogRecord& line : log.Records())
        EXPECT_TRUE(line.formatted.find("alice") == std::string::npos &&
                    line.formatted.find("s3cret") == std::string::npos)
            << line.formatted;
}

TEST_F(NetworkProxyTest, AnHttpErrorThroughTheProxyFailsTheTest) {
    // The proxy works here and the request does reach the upstream server, where nothing is set up
    // under this path. Reaching a server is thus not enough to pass; the answer has to be good as
    // well.
    UpdateProcess::SetUpdateServerRoot(kRoot + "missing/");
    process.SetNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.Port(), QString(),
                            QString());
    EXPECT_TRUE(EndsOnceWith(false));
    EXPECT_TRUE(Notes().contains(kFailed));
    EXPECT_EQ(upstream.Requests("HEAD", "/missing/").size(), 1u);
}

TEST_F(NetworkProxyTest, WithoutAnUpdateServerTheTestFails) {
    // Replaces the root from SetUp. With no address to ask, the failure is reported before the
    // proxy receives a single request.
    UpdateProcess::SetUpdateServerRoot(QString());
    process.SetNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.Port(), QString(),
                            QString());
    EXPECT_TRUE(EndsOnceWith(false));
    EXPECT_TRUE(Notes().contains(kFailed));
    EXPECT_TRUE(proxy.Requests().empty());
}

TEST_F(NetworkProxyTest, DisablingSendsNothing) {
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
    process.DisableProxy();
    // There is no signal to wait for, so the test lets the event loop run briefly and then checks
    // that nothing came.
    QTest::qWait(100);
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(info.count(), 0);
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    EXPECT_TRUE(QNetworkProxy::applicationProxy().hostName().isEmpty());
}

TEST_F(NetworkProxyTest, TheSystemProxyFromTheEnvironmentPasses) {
    // The proxy's port is chosen at run time, so the variable is built here. It has to be set
    // before UseSystemProxy is called.
    setenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.Port()).toLatin1().constData(), 1);
    process.UseSystemProxy();
    EXPECT_TRUE(EndsOnceWith(true));
    EXPECT_EQ(QNetworkProxy::applicationProxy().port(), proxy.Port());
    EXPECT_TRUE(Notes().contains("Set use system networkproxy"));
    EXPECT_TRUE(ProxyRelayedHead());
}

}  // namespace
