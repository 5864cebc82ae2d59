/*
 * Producers in Push and the consumer in Take share one mutex and one condition, so waiters are all
 * woken together and each tests its own state again. lastIndex holds the task of the newest queued
 * frame and completeIndex the highest task known to be finished. The owner's wake-up is copied
 * under the lock but sent after its release, because Notify takes the owner's mutex.
 */
#include "src/foundation/utils/PipelineFrameQueue.h"

#include <utility>

namespace Pipeline {

FrameQueue::FrameQueue(uint32_t capacity) : capacity(capacity) {}

void FrameQueue::SetOwner(std::mutex* ownerMutex, std::condition_variable* ownerCondition) {
    std::lock_guard<std::mutex> lock(mutex);
    owner = OwnerWakeup{ownerMutex, ownerCondition};
}

bool FrameQueue::Push(uint64_t index, std::shared_ptr<Frame> frame, const std::atomic<bool>* giveUp) {
    std::unique_lock<std::mutex> lock(mutex);
    // An end mark skips the running and capacity tests, so it never waits for room, even in a full
    // queue.
    if (!frame || frame->IsEnd()) {
        MarkComplete(index);
    } else {
        frame->index = index;
        const uint64_t generation = stopGeneration;
        for (;;) {
            // Tested again after each wake-up, since the task may be completed by its consumer
            // while this push waits.
            if (!running || generation != stopGeneration || IsComplete(index)) return false;
            if (frames.size() < capacity) break;
            if (giveUp != nullptr && giveUp->load()) return false;
            ++waitingPushers;
            condition.wait(lock);
            --waitingPushers;
        }
        // The first frame of a later task completes the previous one.
        if (lastIndex && *lastIndex < index) MarkComplete(*lastIndex);
        // If lastIndex was 3, a frame of task 4 has just completed task 3, so Take(3) ends once
        // that task's frames are gone.
        lastIndex = index;
        frames.push_back(std::move(frame));
        condition.notify_all();
    }
    const OwnerWakeup wake = owner;
    lock.unlock();
    wake.Notify();
    return true;
}

std::shared_ptr<Frame> FrameQueue::Take(uint64_t index) {
    std::unique_lock<std::mutex> lock(mutex);
    std::shared_ptr<Frame> taken;
    for (;;) {
        condition.wait(
            lock, [&] { return !running || !frames.empty() || (completeIndex && *completeIndex >= index); });
        // Also true for a stopped queue; `taken` then stays empty and the caller gets an end
        // frame.
        if (IsExhausted(index)) break;
        bool discarded = false;
        while (!frames.empty() && frames.front()->index < index) {
            frames.pop_front();
            discarded = true;
        }
        // The loop may wait again below, so producers must hear of the freed room now; otherwise
        // both sides could sleep.
        if (discarded) condition.notify_all();
        if (!running) break;
        if (IsComplete(index)) {
            // A later task's frame stays queued for its own Take.
            if (frames.empty() || frames.front()->index > index) break;
        } else if (frames.empty()) {
            continue;
        }
        // Not complete: the oldest frame may belong to a later task; it is handed out as it is.
        taken = std::move(frames.front());
        frames.pop_front();
        condition.notify_all();
        break;
    }
    const OwnerWakeup wake = owner;
    lock.unlock();
    wake.Notify();
    return taken ? taken : std::make_shared<Frame>(true);
}

// Stopping also discards, while SetRunning(true) keeps the queued frames and both indices.
void FrameQueue::SetRunning(bool run) {
    ChangeState(run, !run);
}

void FrameQueue::Reopen() {
    ChangeState(true, true);
}

// The giveUp flag is set without this mutex. Taking it here means a producer is either still
// before its test of the flag or already waiting, so the wake-up is not lost.
void FrameQueue::WakePushers() {
    std::lock_guard<std::mutex> lock(mutex);
    condition.notify_all();
}

void FrameQueue::ChangeState(bool run, bool discard) {
    std::unique_lock<std::mutex> lock(mutex);
    running = run;
    // Waiting producers belong to the job that ends here.
    if (!run || discard) ++stopGeneration;
    if (discard) {
        frames.clear();
        lastIndex.reset();
        completeIndex.reset();
    }
    condition.notify_all();
    const OwnerWakeup wake = owner;
    lock.unlock();
    wake.Notify();
}

bool FrameQueue::IsRunning() {
    std::lock_guard<std::mutex> lock(mutex);
    return running;
}

size_t FrameQueue::WaitingPushers() {
    std::lock_guard<std::mutex> lock(mutex);
    return waitingPushers;
}

size_t FrameQueue::Size() {
    std::lock_guard<std::mutex> lock(mutex);
    return frames.size();
}

// The index only moves forward: marking 2 after 5 leaves 5.
void FrameQueue::MarkComplete(uint64_t index) {
    if (!completeIndex || *completeIndex < index) completeIndex = index;
    condition.notify_all();
}

// A front frame of a lower index gives false, so Take discards it first and then decides.
bool FrameQueue::IsExhausted(uint64_t index) const {
    if (!running) return true;
    if (!completeIndex || *completeIndex < index) return false;
    return frames.empty() || frames.front()->index > index;
}

}  // namespace Pipeline
