/*
 * Joins a server and a proxy, then searches the proxy's log for an exact method and target.
 */
#include "tests/support/TestProxiedServer.h"

bool TestProxiedServer::Start() {
    TestHttpResource root;
    root.body = "root";
    upstream.SetResource("/", root);
    // The proxy needs the server's port.
    return upstream.Start() && proxy.Start(upstream.Port());
}

bool TestProxiedServer::Relayed(const QByteArray& method, const QByteArray& target) const {
    for (const TestProxyRequest& request : proxy.Requests())
        if (request.method == method && request.target == target && request.relayed) return true;
    return false;
}
