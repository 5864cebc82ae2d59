#pragma once
// The test server's listening socket and its connections; lives on the server's thread.

#include <memory>

#include <QObject>

class QTcpServer;
class TestHttpState;

class TestHttpListener : public QObject {
    Q_OBJECT
public:
    explicit TestHttpListener(std::shared_ptr<TestHttpState> state);

    // Binds 127.0.0.1 on a free port; 0 on failure.
    quint16 Listen();
    // Stops listening and drops every connection.
    void Close();

private:
    void OnNewConnection();

    std::shared_ptr<TestHttpState> state;
    QTcpServer* server = nullptr;
};
