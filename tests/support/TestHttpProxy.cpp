/*
 * Runs a TestHttpProxyListener on a thread of its own and starts and stops it through blocking
 * calls into that thread. The log is shared by both sides and outlives the listener, so requests
 * can still be read after Stop().
 */
#include "tests/support/TestHttpProxy.h"

#include <QThread>

#include "tests/support/TestHttpProxyListener.h"
#include "tests/support/TestHttpProxyLog.h"

TestHttpProxy::TestHttpProxy() : log(std::make_shared<TestHttpProxyLog>()) {}

TestHttpProxy::~TestHttpProxy() {
    Stop();
}

bool TestHttpProxy::Start(quint16 upstreamPort) {
    // A second call keeps the first upstream and repeats the first result, until Stop() resets the
    // thread.
    if (thread) return port != 0;
    thread = std::make_unique<QThread>();
    thread->setObjectName(QStringLiteral("test proxy"));
    listener = new TestHttpProxyListener(log, upstreamPort);
    listener->moveToThread(thread.get());
    thread->start();
    quint16 bound = 0;
    QMetaObject::invokeMethod(
        listener, [this, &bound]() { bound = listener->Listen(); }, Qt::BlockingQueuedConnection);
    port = bound;
    return port != 0;
}

void TestHttpProxy::Stop() {
    if (!thread) return;
    QMetaObject::invokeMethod(
        listener,
        [this]() {
            // Sockets must be closed and deleted on their own thread, while its event loop still
            // runs.
            listener->Close();
            delete listener;
        },
        Qt::BlockingQueuedConnection);
    listener = nullptr;
    thread->quit();
    thread->wait();
    thread.reset();
    port = 0;
}

std::vector<TestProxyRequest> TestHttpProxy::Requests() const {
    return log->Requests();
}
