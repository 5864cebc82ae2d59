#pragma once
// The proxy's listening socket and its connections; lives on the proxy's thread.

#include <memory>

#include <QObject>

class QTcpServer;
class QTcpSocket;
class TestHttpProxyLog;

class TestHttpProxyListener : public QObject {
    Q_OBJECT
public:
    TestHttpProxyListener(std::shared_ptr<TestHttpProxyLog> log, quint16 upstreamPort);

    // Binds 127.0.0.1 on a free port; 0 on failure.
    quint16 Listen();
    void Close();

private:
    void OnNewConnection();
    void OnClientData(QTcpSocket* client);
    // Opens the upstream connection; what it answers goes back to the client unchanged.
    void Relay(QTcpSocket* client, const QByteArray& firstBytes, bool tunnel);

    std::shared_ptr<TestHttpProxyLog> log;
    quint16 upstreamPort;
    QTcpServer* server = nullptr;
};
