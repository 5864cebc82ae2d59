#pragma once
// A blocking hand-off queue between threads, optionally bounded. An empty item (null pointer) pushed
// into it is the end-of-stream mark: the queue is then drained and reports the end. Stopping it wakes
// every waiter. Items the queue refuses or throws away go through DropPolicy, so a queue of raw
// pointers (packets) can free them; shared pointers need nothing. A pusher waiting for room when
// the queue is stopped is refused even if the queue is reopened before it runs again: it belongs
// to the job that was stopped.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <utility>

#include "src/foundation/utils/OwnerWakeup.h"

// Drop policy for items that free themselves (shared pointers): nothing to do.
template <typename Item>
struct KeepOnDrop {
    void operator()(Item&) const noexcept {}
};

template <typename Item, typename DropPolicy = KeepOnDrop<Item>>
class BlockingQueue {
public:
    static constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

    explicit BlockingQueue(uint64_t capacity = kNoLimit, DropPolicy drop = DropPolicy())
        : capacity(capacity), drop(std::move(drop)) {}
    BlockingQueue(const BlockingQueue&) = delete;
    BlockingQueue& operator=(const BlockingQueue&) = delete;
    ~BlockingQueue() {
        for (Item& item : items) drop(item);
    }

    // The thread whose condition variable is woken after the queue's own on every change. The
    // queue takes that mutex briefly (never while holding its own), so Push, Pop and SetRunning
    // must not be called with it held; PopNoWait is for that case.
    void SetOwner(std::mutex* ownerMutex, std::condition_variable* ownerCondition) {
        std::lock_guard<std::mutex> lock(mutex);
        owner = OwnerWakeup{ownerMutex, ownerCondition};
    }

    // Appends an item, waiting for room while the queue is full; an empty item marks the end
    // instead. False when the queue is stopped or has ended: the item is then dropped through the
    // policy, unless dropIfRefused is false (the caller keeps it).
    bool Push(Item item, bool dropIfRefused = true) {
        std::unique_lock<std::mutex> lock(mutex);
        const bool isEnd = !static_cast<bool>(item);
        const uint64_t generation = stopGeneration;
        ++waitingPushers;
        condition.wait(lock, [&] {
            return !running || ended || isEnd || generation != stopGeneration || items.size() < capacity;
        });
        --waitingPushers;
        if (!running || ended || generation != stopGeneration) {
            if (dropIfRefused && !isEnd) drop(item);
            return false;
        }
        if (isEnd) {
            ended = true;
        } else {
            items.push_back(std::move(item));
        }
        return Changed(lock);
    }

    // The oldest item, waiting for one; an empty item once the queue has ended and is drained, or at
    // once when it is stopped.
    Item Pop() {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [&] { return !running || !items.empty() || ended; });
        Item item{};
        if (running && !items.empty()) {
            item = std::move(items.front());
            items.pop_front();
        }
        Changed(lock);
        return item;
    }

    // The oldest item without removing it, waiting for one like Pop; the queue keeps it. An empty
    // item once the queue has ended and is drained, or at once when it is stopped.
    Item Peek() {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [&] { return !running || !items.empty() || ended; });
        if (running && !items.empty()) return items.front();
        return Item{};
    }

    // The oldest item, or an empty one when none is queued; never waits. For the owner thread
    // while it holds its own mutex (the owner's condition variable is woken without taking it).
    Item PopNoWait() {
        Item item{};
        OwnerWakeup wake;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!running || items.empty()) return item;
            item = std::move(items.front());
            items.pop_front();
            condition.notify_all();
            wake = owner;
        }
        wake.NotifyHeld();
        return item;
    }

    // Stopping drops every queued item and wakes every waiter (pushers get false, poppers the end);
    // starting reopens a queue that was stopped or had ended.
    void SetRunning(bool run) {
        std::unique_lock<std::mutex> lock(mutex);
        running = run;
        ended = !run;
        if (!run) {
            ++stopGeneration;
            for (Item& item : items) drop(item);
            items.clear();
        }
        Changed(lock);
    }

    // Copies of the oldest and the newest queued item, taken together under the lock; false (both
    // left alone) while nothing is queued.
    bool PeekEnds(Item& oldest, Item& newest) {
        std::lock_guard<std::mutex> lock(mutex);
        if (items.empty()) return false;
        oldest = items.front();
        newest = items.back();
        return true;
    }

    bool IsRunning() {
        std::lock_guard<std::mutex> lock(mutex);
        return running;
    }
    // True once the end mark was pushed, or while the queue is stopped.
    bool IsFinished() {
        std::lock_guard<std::mutex> lock(mutex);
        return ended;
    }
    size_t Size() {
        std::lock_guard<std::mutex> lock(mutex);
        return items.size();
    }
    bool Empty() {
        std::lock_guard<std::mutex> lock(mutex);
        return items.empty();
    }
    uint64_t Capacity() const { return capacity; }
    // Pushers inside Push (waiting for room, or about to find it); for owners and tests that must
    // know a producer is blocked before they act.
    size_t WaitingPushers() {
        std::lock_guard<std::mutex> lock(mutex);
        return waitingPushers;
    }

private:
    // Wakes the queue's waiters, releases the lock, then wakes the owner. Always true (for Push).
    bool Changed(std::unique_lock<std::mutex>& lock) {
        condition.notify_all();
        const OwnerWakeup wake = owner;
        lock.unlock();
        wake.Notify();
        return true;
    }

    std::mutex mutex;
    std::condition_variable condition;
    OwnerWakeup owner;
    bool running = true;
    bool ended = false;
    // Counts stops; a pusher that saw another count on entry belongs to a stopped job.
    uint64_t stopGeneration = 0;
    size_t waitingPushers = 0;
    std::deque<Item> items;
    const uint64_t capacity;
    DropPolicy drop;
};
