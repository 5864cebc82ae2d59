#pragma once
// The wake-up a queue sends to the thread that owns it (a stage thread waiting for work), after
// every change of the queue. Reliable without holding both locks at once: see Notify().

#include <condition_variable>
#include <mutex>

struct OwnerWakeup {
    std::mutex* mutex = nullptr;
    std::condition_variable* condition = nullptr;

    // Called after the queue's lock is released. Taking and releasing the owner's mutex first means
    // the owner is either still before its test of the queue (and will see the change) or already
    // waiting (and is woken): a change landing between its test and its wait is never slept through.
    void Notify() const {
        if (condition == nullptr) return;
        if (mutex != nullptr) {
            std::lock_guard<std::mutex> lock(*mutex);
        }
        condition->notify_all();
    }

    // For callers that already hold the owner's mutex.
    void NotifyHeld() const {
        if (condition != nullptr) condition->notify_all();
    }
};
