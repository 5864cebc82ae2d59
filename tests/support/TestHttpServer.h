#pragma once
// An HTTP/1.1 test server on 127.0.0.1 (port chosen by the system) running on its own thread: GET
// and HEAD, byte ranges, "Last-Modified", scripted answers per path, a request log and the most
// requests it ever had open at once. Only ever listens on the loopback address.

#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "tests/support/TestHttpResource.h"

class QThread;
class TestHttpListener;
class TestHttpState;

class TestHttpServer {
public:
    TestHttpServer();
    // Closes every connection and joins the thread.
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Binds and starts serving; false when no port could be bound.
    bool Start();
    void Stop();
    quint16 Port() const { return port; }
    // "http://127.0.0.1:<port>/" + path (path without its leading "/").
    QString Url(const QString& path = QString()) const;

    // `path` as requested, with its leading "/".
    void SetResource(const QByteArray& path, const TestHttpResource& resource);
    // Answers that change from request to request: the n-th request for `path` from now on gets
    // `answers[n]`, and every later one the last of them.
    void SetResourceSequence(const QByteArray& path, const std::vector<TestHttpResource>& answers);
    void RemoveResource(const QByteArray& path);
    std::vector<TestHttpRequest> Requests() const;
    // Requests of one method (and path, when given).
    std::vector<TestHttpRequest> Requests(const QByteArray& method,
                                          const QByteArray& path = QByteArray()) const;
    void ClearLog();
    int MaxOpen(const QByteArray& method = QByteArray()) const;
    int OpenNow(const QByteArray& method = QByteArray()) const;

private:
    std::shared_ptr<TestHttpState> state;
    std::unique_ptr<QThread> thread;
    TestHttpListener* listener = nullptr;
    quint16 port = 0;
};
