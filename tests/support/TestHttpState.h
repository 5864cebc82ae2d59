#pragma once
// The state the test server's thread shares with the test: the scripted answers, the request log
// and the open-request counts, all under one mutex.

#include <map>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QElapsedTimer>

#include "tests/support/TestHttpResource.h"

class TestHttpState {
public:
    TestHttpState();

    void SetResource(const QByteArray& path, const TestHttpResource& resource);
    void SetResourceSequence(const QByteArray& path, const std::vector<TestHttpResource>& answers);
    void RemoveResource(const QByteArray& path);
    // A copy of the answer for `path`; false when none is set.
    bool Find(const QByteArray& path, TestHttpResource* resource) const;
    // The same for the request being answered: a sequence moves on to its next answer.
    bool Take(const QByteArray& path, TestHttpResource* resource);

    // Logs the request and returns its number.
    int RequestOpened(TestHttpRequest request);
    void RequestClosed(const QByteArray& method);
    // Counts body bytes handed to the system for request `id`, and the end of its connection.
    void BodySent(int id, qint64 bytes);
    void ConnectionEnded(int id);

    std::vector<TestHttpRequest> Requests() const;
    void ClearLog();
    // Most requests open at once, of one method or (empty) of all.
    int MaxOpen(const QByteArray& method) const;
    int OpenNow(const QByteArray& method) const;
    qint64 Elapsed() const;

private:
    mutable std::mutex mutex;
    // Each path's answers; the first is given and dropped while more than one is left.
    std::map<QByteArray, std::vector<TestHttpResource>> resources;
    std::vector<TestHttpRequest> log;
    int lastId = 0;
    std::map<QByteArray, int> open;
    std::map<QByteArray, int> maxOpen;
    QElapsedTimer clock;
};
