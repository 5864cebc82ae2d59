#pragma once
// Helpers shared by the worker-thread tests.

#include <chrono>
#include <functional>
#include <thread>

namespace threadtest {

// Waits (bounded, so a fault fails instead of hanging) until the condition holds.
inline bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace threadtest
