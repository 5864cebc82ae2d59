#pragma once
// One client connection of the test server: reads one request, answers it as scripted and
// closes ("Connection: close"). Lives on the server's thread.

#include <memory>

#include <QByteArray>
#include <QObject>

#include "tests/support/TestHttpResource.h"

class QTcpSocket;
class TestHttpState;

class TestHttpConnection : public QObject {
    Q_OBJECT
public:
    TestHttpConnection(QTcpSocket* socket, std::shared_ptr<TestHttpState> state, QObject* parent);
    ~TestHttpConnection() override;

private:
    void OnReadyRead();
    // Answers with `resource`, taken for this request.
    void Respond(const QByteArray& method, const QByteArray& range, const QByteArray& ifRange);
    void SendHead(int status, const QByteArray& extraHeaders, qint64 contentLength);
    void Pump();
    void Finish();
    void Dispose();

    QTcpSocket* socket;
    std::shared_ptr<TestHttpState> state;
    QByteArray input;
    QByteArray method;
    bool requestOpen = false;
    bool responding = false;
    bool finished = false;
    bool waiting = false;
    bool disposed = false;
    TestHttpResource resource;
    qint64 offset = 0;
    qint64 sendEnd = 0;
    int requestId = 0;
    qint64 headBytesPending = 0;  // bytes of the answer's head not yet handed to the system
};
