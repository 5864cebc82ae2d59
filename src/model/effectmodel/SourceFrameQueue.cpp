/*
 * Passes frames between threads through one deque under one mutex. Push and Pop sleep on the same
 * condition variable and look at the running flag and the fill level again after each wake, so a
 * stop also reaches threads that already wait. Since pushers and poppers share that variable,
 * waking a single waiter could pick the wrong side, hence notify_all throughout.
 */
#include "src/model/effectmodel/SourceFrameQueue.h"

#include <algorithm>
#include <utility>

#include "src/model/effectmodel/MediaFrame.h"

SourceFrameQueue::SourceFrameQueue(int capacity) : capacity(std::max(capacity, 1)) {}

SourceFrameQueue::~SourceFrameQueue() {
    SetRunning(false);
}

bool SourceFrameQueue::Push(void* key, std::shared_ptr<MediaFrame> frame) {
    std::unique_lock<std::mutex> lock(mutex);
    while (running) {
        // Tested again on each pass, so RefuseKey can release a blocked pusher. Frames queued
        // earlier under the key stay and are still popped.
        if (std::find(refusedKeys.begin(), refusedKeys.end(), key) != refusedKeys.end()) return false;
        // With capacity 2 and two entries queued, a real frame waits, while a null one becomes the
        // third entry. It is stored as a MediaFrame::Create() result because Pop returns null for
        // a stopped queue.
        if (!frame || static_cast<int>(entries.size()) < capacity) {
            entries.push_back(Entry{key, frame ? std::move(frame) : MediaFrame::Create()});
            condition.notify_all();
            return true;
        }
        // Counted only around the wait, which releases the mutex, so WaitingPushers can read the
        // number while the pusher sleeps.
        ++waitingPushers;
        condition.wait(lock);
        --waitingPushers;
    }
    return false;
}

int SourceFrameQueue::WaitingPushers() const {
    std::lock_guard<std::mutex> lock(mutex);
    return waitingPushers;
}

std::shared_ptr<MediaFrame> SourceFrameQueue::Pop(void** key) {
    std::unique_lock<std::mutex> lock(mutex);
    while (running) {
        if (entries.empty()) {
            condition.wait(lock);
            continue;
        }
        Entry entry = std::move(entries.front());
        entries.pop_front();
        condition.notify_all();
        if (key) *key = entry.key;
        return std::move(entry.frame);
    }
    return nullptr;
}

void SourceFrameQueue::SetRunning(bool value) {
    std::deque<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = value;
        // Starting leaves entries and key lists as they are. Because a stop clears the lists, keys
        // refused before it are accepted again after a restart.
        if (!value) {
            dropped.swap(entries);
            refusedKeys.clear();
            notedKeys.clear();
        }
        condition.notify_all();
    }
    // The frames go after the lock: the last owner of a frame gives its texture back to a pool.
    dropped.clear();
}

bool SourceFrameQueue::IsRunning() const {
    std::lock_guard<std::mutex> lock(mutex);
    return running;
}

void SourceFrameQueue::RefuseKey(void* key) {
    std::lock_guard<std::mutex> lock(mutex);
    refusedKeys.push_back(key);
    condition.notify_all();
}

bool SourceFrameQueue::IsRefused(void* key) const {
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(refusedKeys.begin(), refusedKeys.end(), key) != refusedKeys.end();
}

void SourceFrameQueue::NoteKey(void* key) {
    std::lock_guard<std::mutex> lock(mutex);
    notedKeys.push_back(key);
}

bool SourceFrameQueue::IsNoted(void* key) const {
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(notedKeys.begin(), notedKeys.end(), key) != notedKeys.end();
}

int SourceFrameQueue::Size() const {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(entries.size());
}
