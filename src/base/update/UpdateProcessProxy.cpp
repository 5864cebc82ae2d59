// The network side of UpdateProcess: the application-wide proxy and its test against the update
// server.
#include <mutex>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>

#include "src/base/update/NetworkReply.h"
#include "src/base/update/UpdateProcess.h"

namespace {

// The test worker blocks for up to this long while it connects to the proxy. A proxy that does not
// answer fails the test here, before the longer request is tried.
constexpr int kProxyConnectMs = 1000;
// Used twice for the one request: as the time-out handed to MakeEngineRequest and for the timer
// that aborts the reply.
constexpr int kProxyTestMs = 3000;
const char* const kTestFailed = "Networkproxy test failed! Use direct connnection";

QString ProxyTypeName(QNetworkProxy::ProxyType type) {
    switch (type) {
        case QNetworkProxy::DefaultProxy:
            return QStringLiteral("DefaultProxy");
        case QNetworkProxy::Socks5Proxy:
            return QStringLiteral("Socks5Proxy");
        case QNetworkProxy::HttpProxy:
            return QStringLiteral("HttpProxy");
        case QNetworkProxy::HttpCachingProxy:
            return QStringLiteral("HttpCachingProxy");
        case QNetworkProxy::FtpCachingProxy:
            return QStringLiteral("FtpCachingProxy");
        // NoProxy ends up here, and so does a value without a case of its own.
        default:
            return QStringLiteral("No Proxy");
    }
}

// Built on first use, so a call made during static initialisation also finds a constructed mutex.
std::mutex& RootMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hand out or change the string only while holding RootMutex(): the reference itself carries no
// lock.
QString& RootUrl() {
    static QString url;
    return url;
}

}  // namespace

void UpdateProcess::SetUpdateServerRoot(const QString& url) {
    std::lock_guard lock(RootMutex());
    RootUrl() = url;
}

QString UpdateProcess::UpdateServerRoot() {
    std::lock_guard lock(RootMutex());
    // The returned copy is made before the lock is released, so a later SetUpdateServerRoot cannot
    // change it.
    return RootUrl();
}

void UpdateProcess::QueueNetworkTestDone(bool result) {
    // The signal is emitted from this object's own thread, and even for a caller on that thread
    // only after control is back in the event loop.
    QMetaObject::invokeMethod(
        this, [this, result]() { emit sig_networktest_done(result); }, Qt::QueuedConnection);
}

void UpdateProcess::SetNetworkProxy(QNetworkProxy::ProxyType type, const QString& hostAddress, quint16 port,
                                    const QString& user, const QString& password) {
    if (hostAddress.isEmpty()) {
        emit sig_update_info(2, QStringLiteral("Networkproxy can't be set when hostaddress is empty!"));
        QueueNetworkTestDone(false);
        return;
    }
    // The user name and password are never written anywhere.
    emit sig_update_info(0, QStringLiteral("Set Networkproxy, proxy type: %1, address: %2, port: %3")
                                .arg(ProxyTypeName(type), hostAddress)
                                .arg(port));
    // Must come before the test, because NetworkTest reads the application proxy back instead of
    // taking it as an argument.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(type, hostAddress, port, user, password));
    StartNetworkTest(UpdateServerRoot());
}

void UpdateProcess::UseSystemProxy() {
    const QString root = UpdateServerRoot();
    // The system may choose a proxy by address, so the query names the same root that is tested
    // below. The list is in order of preference and the first entry wins.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(
        QNetworkProxyQuery(QUrl(root), QNetworkProxyQuery::UrlRequest));
    if (proxies.isEmpty()) {
        emit sig_update_info(2, QStringLiteral("No system networkproxy exists!"));
        QueueNetworkTestDone(false);
        return;
    }
    emit sig_update_info(0, QStringLiteral("Set use system networkproxy"));
    QNetworkProxy::setApplicationProxy(proxies.first());
    StartNetworkTest(root);
}

void UpdateProcess::DisableProxy() {
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::NoProxy, QString(), 0, QString(), QString()));
}

void UpdateProcess::StartNetworkTest(const QString& url) {
    emit sig_update_info(0, QStringLiteral("Start test network proxy"));
    // Assigning to a std::thread that is still joinable ends the program. The join can hold the
    // caller for a running test, roughly 1000 + 3000 ms at worst.
    if (mNetworkTestThread.joinable()) mNetworkTestThread.join();
    mNetworkTestThread = std::thread([this, url]() { NetworkTest(url); });
}

void UpdateProcess::NetworkTest(QString url) {
    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    const auto fail = [this]() {
        QueueInfo(2, QString::fromLatin1(kTestFailed));
        QueueNetworkTestDone(false);
    };
    // A direct connection has no host name, so it skips this check and goes straight to the
    // request.
    if (proxy.type() != QNetworkProxy::DefaultProxy && !proxy.hostName().isEmpty()) {
        QTcpSocket socket;
        // The proxy itself is reached directly: this checks that it accepts connections.
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(proxy.hostName(), proxy.port(), QIODevice::ReadWrite,
                             QAbstractSocket::AnyIPProtocol);
        const bool connected = socket.waitForConnected(kProxyConnectMs);
        socket.abort();
        if (!connected) {
            fail();
            return;
        }
    }
    const QUrl target(url, QUrl::StrictMode);
    // Strict parsing still accepts a relative address: "host/path" is valid but has no scheme, so
    // it fails here.
    if (url.isEmpty() || !target.isValid() || target.scheme().isEmpty()) {
        // No update server is known: nothing can prove the proxy works.
        fail();
        return;
    }
    int result = -1;
    {
        // Created inside the worker because the manager, its reply and the timer are served by the
        // event loop run below on this same thread.
        QNetworkAccessManager manager;
        QNetworkRequest request = MakeEngineRequest(target, kProxyTestMs);
        request.setAttribute(QNetworkRequest::AutoDeleteReplyOnFinishAttribute, true);
        QNetworkReply* reply = manager.head(request);
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        // abort() makes the reply finish with OperationCanceledError, so a time-out leaves the
        // loop through the same handler as any other error.
        QObject::connect(&timer, &QTimer::timeout, reply, [reply]() { reply->abort(); });
        QObject::connect(reply, &QNetworkReply::finished, &loop, [this, reply, &loop]() {
            if (reply->error() != QNetworkReply::NoError) QueueInfo(2, QString::fromLatin1(kTestFailed));
            // NoError is 0, so the exit code is the verdict. A 404 from the server arrives as
            // ContentNotFoundError (203) and counts as a failure, although the proxy passed it on.
            loop.exit(static_cast<int>(reply->error()));
        });
        timer.start(kProxyTestMs);
        result = loop.exec();
        timer.stop();
    }
    // Only success is reported here, since the finished handler has already queued the failure
    // text.
    if (result == 0) QueueInfo(0, QStringLiteral("Networkproxy test pass!"));
    QueueNetworkTestDone(result == 0);
}
