/*
 * Turns each pending loopback connection into a TestHttpConnection that shares the server's state.
 * The connections are kept only as direct children of the listener, which is how Close() finds
 * them.
 */
#include "tests/support/TestHttpListener.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "tests/support/TestHttpConnection.h"
#include "tests/support/TestHttpState.h"

TestHttpListener::TestHttpListener(std::shared_ptr<TestHttpState> state) : state(std::move(state)) {}

quint16 TestHttpListener::Listen() {
    // Created here rather than in the constructor, so that it belongs to the thread Listen() runs
    // on.
    server = new QTcpServer(this);
    server->setMaxPendingConnections(256);
    connect(server, &QTcpServer::newConnection, this, &TestHttpListener::OnNewConnection);
    if (!server->listen(QHostAddress::LocalHost, 0)) return 0;
    return server->serverPort();
}

void TestHttpListener::Close() {
    if (server) server->close();
    const auto connections = findChildren<TestHttpConnection*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(connections);
}

void TestHttpListener::OnNewConnection() {
    // One signal can stand for several waiting sockets, so the queue is drained.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        new TestHttpConnection(socket, state, this);
    }
}
