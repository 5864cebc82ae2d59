/*
 * Reads each client's request head, logs it, then answers it directly or passes it to Relay(),
 * which joins the client to a new upstream socket. Progress is kept in dynamic properties on the
 * client socket: "head" holds an unfinished head and "relaying" marks that the one request of this
 * connection has been taken. All of it is driven by socket signals on one thread, so there is no
 * locking here beyond the log's own.
 */
#include "tests/support/TestHttpProxyListener.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include "tests/support/TestHttpProxyLog.h"

namespace {

// Head of a request larger than this is refused.
constexpr int kMaxHead = 64 * 1024;

}  // namespace

TestHttpProxyListener::TestHttpProxyListener(std::shared_ptr<TestHttpProxyLog> requestLog, quint16 upstream)
    : log(std::move(requestLog)), upstreamPort(upstream) {}

quint16 TestHttpProxyListener::Listen() {
    server = new QTcpServer(this);
    if (!server->listen(QHostAddress::LocalHost, 0)) return 0;
    connect(server, &QTcpServer::newConnection, this, &TestHttpProxyListener::OnNewConnection);
    return server->serverPort();
}

void TestHttpProxyListener::Close() {
    if (server) server->close();
    // Covers both client and upstream sockets, since both are children of the listener. abort()
    // drops unsent data instead of waiting for it.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) socket->abort();
}

void TestHttpProxyListener::OnNewConnection() {
    while (QTcpSocket* client = server->nextPendingConnection()) {
        client->setParent(this);
        connect(client, &QTcpSocket::readyRead, this, [this, client]() { OnClientData(client); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}

void TestHttpProxyListener::OnClientData(QTcpSocket* client) {
    // Once a request is relayed, the client's further bytes belong to the relay.
    if (client->property("relaying").toBool()) return;
    // A head may arrive in pieces; an unset property reads as empty, so the first piece needs no
    // special case.
    QByteArray head = client->property("head").toByteArray() + client->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        // The limit counts only while the blank line is missing: 65536 bytes are still kept, one
        // more aborts the connection.
        if (head.size() > kMaxHead)
            client->abort();
        else
            client->setProperty("head", head);
        return;
    }
    // Set before any answer, because this slot stays connected to readyRead and would otherwise
    // swallow the bytes that the tunnel's own handler must read.
    client->setProperty("relaying", true);
    const QList<QByteArray> lines = head.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    TestProxyRequest request;
    request.method = first.value(0);
    request.target = first.value(1);
    QByteArray headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const QByteArray name = line.left(line.indexOf(':')).toLower();
        // Noted before the next line drops it, as the name also starts with "proxy-". Host and
        // Connection are dropped because the forwarded head gets its own.
        if (name == "proxy-authorization") request.authorization = true;
        if (name.startsWith("proxy-") || name == "connection" || name == "host" || line.isEmpty()) continue;
        headers += line + "\r\n";
    }
    request.relayed = upstreamPort != 0;
    // Logged before anything is written, so a client that has its answer will find its request in
    // the log.
    log->Add(request);
    // Bytes that came in the same read after the blank line: the start of a body or of the
    // tunnelled data.
    const QByteArray rest = head.mid(end + 4);
    if (request.method == "CONNECT") {
        client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        if (upstreamPort != 0)
            Relay(client, rest, true);
        else
            client->disconnectFromHost();
        return;
    }
    const QUrl url(QString::fromLatin1(request.target));
    // A target without a scheme, such as "/a", is not in the form a proxy expects and gets 400.
    if (!url.isValid() || url.scheme().isEmpty()) {
        client->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        client->disconnectFromHost();
        return;
    }
    if (upstreamPort == 0) {
        client->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        client->disconnectFromHost();
        return;
    }
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty()) path = "/";
    if (url.hasQuery()) path += "?" + url.query(QUrl::FullyEncoded).toLatin1();
    const QByteArray forwarded = request.method + " " + path +
                                 " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(upstreamPort) + "\r\n" +
                                 headers + "Connection: close\r\n\r\n" + rest;
    Relay(client, forwarded, false);
}

// Each handler's context object is the socket at the other end, so Qt drops the link when either
// of the two is destroyed and no lambda runs with a dangling pointer.
void TestHttpProxyListener::Relay(QTcpSocket* client, const QByteArray& firstBytes, bool tunnel) {
    auto* upstream = new QTcpSocket(this);
    // Without this an application-wide proxy setting would apply here too, and could lead the
    // connection back to this proxy.
    upstream->setProxy(QNetworkProxy::NoProxy);
    connect(upstream, &QTcpSocket::connected, upstream, [upstream, firstBytes]() {
        if (!firstBytes.isEmpty()) upstream->write(firstBytes);
    });
    connect(upstream, &QTcpSocket::readyRead, client,
            [upstream, client]() { client->write(upstream->readAll()); });
    // disconnectFromHost() sends what is still queued for the client before it closes.
    connect(upstream, &QTcpSocket::disconnected, client, [client]() { client->disconnectFromHost(); });
    // A refused connection reports an error but no disconnect, so without this handler the client
    // would wait on.
    connect(upstream, &QTcpSocket::errorOccurred, client,
            [client](QAbstractSocket::SocketError) { client->disconnectFromHost(); });
    connect(client, &QTcpSocket::disconnected, upstream, [upstream]() {
        upstream->disconnectFromHost();
        upstream->deleteLater();
    });
    // Only a tunnel keeps carrying client bytes; a plain relay sends the single request built by
    // OnClientData().
    if (tunnel) {
        connect(client, &QTcpSocket::readyRead, upstream,
                [upstream, client]() { upstream->write(client->readAll()); });
    }
    upstream->connectToHost(QHostAddress::LocalHost, upstreamPort);
}
