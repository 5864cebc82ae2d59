#pragma once
// An HTTP proxy on 127.0.0.1 for tests, on its own thread: absolute-URI requests are relayed to the
// upstream loopback server (path and query kept, whatever host they name) or, without one,
// answered 200 with an empty body; CONNECT is answered 200 and tunnelled to the upstream. Every
// request is logged. Only ever listens on, and connects to, the loopback address.

#include <memory>
#include <vector>

#include <QByteArray>

class QThread;
class TestHttpProxyListener;
class TestHttpProxyLog;

struct TestProxyRequest {
    QByteArray method;
    QByteArray target;  // as the client wrote it: an absolute URI, or host:port for CONNECT
    bool relayed = false;
    bool authorization = false;  // a "Proxy-Authorization" header came with it
};

class TestHttpProxy {
public:
    TestHttpProxy();
    ~TestHttpProxy();
    TestHttpProxy(const TestHttpProxy&) = delete;
    TestHttpProxy& operator=(const TestHttpProxy&) = delete;

    // `upstreamPort` 0: answer every request itself.
    bool Start(quint16 upstreamPort);
    void Stop();
    quint16 Port() const { return port; }
    std::vector<TestProxyRequest> Requests() const;

private:
    std::shared_ptr<TestHttpProxyLog> log;
    std::unique_ptr<QThread> thread;
    TestHttpProxyListener* listener = nullptr;
    quint16 port = 0;
};
