/*
 * Holds what the test and the server thread exchange: answers go in by path, and the log and
 * counters come out as copies. A request is entered by RequestOpened(), whose number then ties
 * BodySent() and ConnectionEnded() to its log entry, while RequestClosed() undoes the counting by
 * method. Each open count is kept twice, under the method and under an empty key for the total.
 */
#include "tests/support/TestHttpState.h"

#include <algorithm>

TestHttpState::TestHttpState() {
    clock.start();
}

void TestHttpState::SetResource(const QByteArray& path, const TestHttpResource& resource) {
    std::lock_guard lock(mutex);
    // Also ends a sequence that was still running for this path.
    resources[path] = {resource};
}

void TestHttpState::SetResourceSequence(const QByteArray& path,
                                        const std::vector<TestHttpResource>& answers) {
    std::lock_guard lock(mutex);
    // No path may map to an empty list, because Find() and Take() read front() unchecked.
    if (answers.empty())
        resources.erase(path);
    else
        resources[path] = answers;
}

void TestHttpState::RemoveResource(const QByteArray& path) {
    std::lock_guard lock(mutex);
    resources.erase(path);
}

bool TestHttpState::Find(const QByteArray& path, TestHttpResource* resource) const {
    std::lock_guard lock(mutex);
    const auto it = resources.find(path);
    if (it == resources.end()) return false;
    *resource = it->second.front();
    return true;
}

bool TestHttpState::Take(const QByteArray& path, TestHttpResource* resource) {
    std::lock_guard lock(mutex);
    const auto it = resources.find(path);
    if (it == resources.end()) return false;
    *resource = it->second.front();
    // With answers A, B, C the first two requests remove A and B; C is then alone and stays for
    // good.
    if (it->second.size() > 1) it->second.erase(it->second.begin());
    return true;
}

int TestHttpState::RequestOpened(TestHttpRequest request) {
    std::lock_guard lock(mutex);
    // ClearLog() does not reset the counter, so a late report for a cleared request matches no
    // newer entry and is ignored.
    request.id = ++lastId;
    log.push_back(request);
    // With one HEAD open, a new GET brings "GET" to 1 and the total to 2.
    for (const QByteArray& key : {request.method, QByteArray()}) {
        const int now = ++open[key];
        maxOpen[key] = std::max(maxOpen[key], now);
    }
    return request.id;
}

void TestHttpState::BodySent(int id, qint64 bytes) {
    std::lock_guard lock(mutex);
    // Searched from the back, as requests still in progress tend to be the latest.
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        if (it->id != id) continue;
        it->bodyBytesSent += bytes;
        return;
    }
}

void TestHttpState::ConnectionEnded(int id) {
    std::lock_guard lock(mutex);
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        if (it->id != id) continue;
        // The first report wins; a repeated one leaves the time as it is.
        if (it->closedMsecs < 0) it->closedMsecs = clock.elapsed();
        return;
    }
}

// Call once per RequestOpened() with the same method, or the counts drift and can go below zero.
void TestHttpState::RequestClosed(const QByteArray& method) {
    std::lock_guard lock(mutex);
    --open[method];
    --open[QByteArray()];
}

std::vector<TestHttpRequest> TestHttpState::Requests() const {
    std::lock_guard lock(mutex);
    return log;
}

void TestHttpState::ClearLog() {
    std::lock_guard lock(mutex);
    log.clear();
    // The peak restarts from what is open now, not from zero: with 3 requests open, MaxOpen()
    // still gives 3 right after clearing.
    maxOpen = open;
}

int TestHttpState::MaxOpen(const QByteArray& method) const {
    std::lock_guard lock(mutex);
    const auto it = maxOpen.find(method);
    return it == maxOpen.end() ? 0 : it->second;
}

int TestHttpState::OpenNow(const QByteArray& method) const {
    std::lock_guard lock(mutex);
    const auto it = open.find(method);
    return it == open.end() ? 0 : it->second;
}

// Needs no lock, since the clock is started in the constructor and only read afterwards.
qint64 TestHttpState::Elapsed() const {
    return clock.elapsed();
}
