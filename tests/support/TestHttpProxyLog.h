#pragma once
// The request log the proxy's thread shares with the test.

#include <mutex>
#include <vector>

#include "tests/support/TestHttpProxy.h"

class TestHttpProxyLog {
public:
    void Add(const TestProxyRequest& request) {
        std::lock_guard lock(mutex);
        requests.push_back(request);
    }
    std::vector<TestProxyRequest> Requests() const {
        std::lock_guard lock(mutex);
        return requests;
    }

private:
    mutable std::mutex mutex;
    std::vector<TestProxyRequest> requests;
};
