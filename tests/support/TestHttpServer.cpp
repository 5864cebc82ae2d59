/*
 * Owns the server thread and passes calls from the test to the two objects behind it. Socket work
 * goes to the listener by blocking calls into its thread, while scripting and log queries go
 * straight to the mutex-guarded state. The state belongs to this object, not to the thread, so
 * answers, log and counts survive Stop() and a later Start().
 */
#include "tests/support/TestHttpServer.h"

#include <QThread>

#include "tests/support/TestHttpListener.h"
#include "tests/support/TestHttpState.h"

TestHttpServer::TestHttpServer() : state(std::make_shared<TestHttpState>()) {}

TestHttpServer::~TestHttpServer() {
    Stop();
}

bool TestHttpServer::Start() {
    // After a failed bind the thread still exists, so further calls return false until Stop()
    // clears it.
    if (thread) return port != 0;
    thread = std::make_unique<QThread>();
    thread->setObjectName(QStringLiteral("test http"));
    // Made without a parent, since Qt does not move an object that has one to another thread.
    listener = new TestHttpListener(state);
    listener->moveToThread(thread.get());
    thread->start();
    quint16 bound = 0;
    // Blocking keeps `bound` alive until the listener has written it. Called from the server's own
    // thread this would deadlock, and so would Stop().
    QMetaObject::invokeMethod(
        listener, [this, &bound]() { bound = listener->Listen(); }, Qt::BlockingQueuedConnection);
    port = bound;
    return port != 0;
}

void TestHttpServer::Stop() {
    if (!thread) return;
    QMetaObject::invokeMethod(
        listener,
        [this]() {
            // Must come before quit(): once the event loop has ended, a blocking call would never
            // return.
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

QString TestHttpServer::Url(const QString& path) const {
    // The slash is added here, so "a" is requested as "/a", the key SetResource() needs. The path
    // goes in last, which leaves a "%1" inside it untouched.
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(path);
}

void TestHttpServer::SetResource(const QByteArray& path, const TestHttpResource& resource) {
    state->SetResource(path, resource);
}

void TestHttpServer::SetResourceSequence(const QByteArray& path,
                                         const std::vector<TestHttpResource>& answers) {
    state->SetResourceSequence(path, answers);
}

void TestHttpServer::RemoveResource(const QByteArray& path) {
    state->RemoveResource(path);
}

std::vector<TestHttpRequest> TestHttpServer::Requests() const {
    return state->Requests();
}

std::vector<TestHttpRequest> TestHttpServer::Requests(const QByteArray& method,
                                                      const QByteArray& path) const {
    std::vector<TestHttpRequest> found;
    // Works on a copy of the log, so the lock is not held while filtering.
    for (const TestHttpRequest& request : state->Requests()) {
        if (request.method == method && (path.isEmpty() || request.path == path)) found.push_back(request);
    }
    return found;
}

void TestHttpServer::ClearLog() {
    state->ClearLog();
}

int TestHttpServer::MaxOpen(const QByteArray& method) const {
    return state->MaxOpen(method);
}

int TestHttpServer::OpenNow(const QByteArray& method) const {
    return state->OpenNow(method);
}
