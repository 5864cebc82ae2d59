#pragma once
// The loopback pair of the proxy tests: a server answering its root ("/") with "root" and an HTTP
// proxy in front of it, started together, and the question those tests ask of the proxy's log.

#include <QByteArray>

#include "tests/support/TestHttpProxy.h"
#include "tests/support/TestHttpServer.h"

class TestProxiedServer {
public:
    // Both running, or false.
    bool Start();
    // Whether the proxy relayed a request of this method for this absolute URI to the server.
    bool Relayed(const QByteArray& method, const QByteArray& target) const;

    TestHttpServer upstream;
    TestHttpProxy proxy;
};
