#pragma once
// The bounded queue through which one pipeline stage hands frames to the next. Frames are taken per
// task index; a task is complete once its end mark arrives or the first frame of a later task is
// queued, and frames of a complete task are refused at once. Its capacity is the back-pressure of
// the pipeline: a producer waits while `capacity` frames are queued. A producer waiting for room
// when the queue is stopped is refused even if the queue has been reopened before it runs again.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "src/foundation/utils/OwnerWakeup.h"
#include "src/foundation/utils/PipelineFrame.h"

namespace Pipeline {

class FrameQueue {
public:
    // A capacity of 0 blocks every push; owners give at least 1.
    explicit FrameQueue(uint32_t capacity);
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // The stage thread woken after every change (see OwnerWakeup); null pointers detach it.
    void SetOwner(std::mutex* ownerMutex, std::condition_variable* ownerCondition);

    // Queues a frame of task `index`, waiting for room. An empty or end frame marks the task
    // complete instead (always true). False when the queue is stopped (also when it was stopped
    // and reopened while this push waited) or the task is already complete: the consumer wants no
    // more frames of it. `giveUp`, when given, is the producer's own stop request: a push that
    // would wait is refused once it is set (the producer then calls WakePushers).
    bool Push(uint64_t index, std::shared_ptr<Frame> frame, const std::atomic<bool>* giveUp = nullptr);
    // The next frame of task `index`, waiting for one; an end frame (never empty) once the task is
    // complete and its frames are taken, or when the queue is stopped. Frames of lower indices
    // still queued are discarded.
    std::shared_ptr<Frame> Take(uint64_t index);

    // Stopping drops every frame, forgets both indices and wakes every waiter.
    void SetRunning(bool run);
    // Opens a stopped queue for the next job: running, empty, no task known.
    void Reopen();
    // Wakes every waiter to test its condition again (a producer whose giveUp flag was set).
    void WakePushers();

    bool IsRunning();
    size_t Size();
    uint64_t Capacity() const { return capacity; }
    // Producers waiting for room; for owners and tests that must know a producer is blocked.
    size_t WaitingPushers();

private:
    // Sets the running flag, drops every frame and forgets both indices when `discard` is set,
    // then wakes every waiter and the owner.
    void ChangeState(bool run, bool discard);

    // Called with the lock held.
    void MarkComplete(uint64_t index);
    bool IsExhausted(uint64_t index) const;
    bool IsComplete(uint64_t index) const { return completeIndex && index <= *completeIndex; }

    std::mutex mutex;
    std::condition_variable condition;
    OwnerWakeup owner;
    bool running = true;
    std::deque<std::shared_ptr<Frame>> frames;
    const uint64_t capacity;
    std::optional<uint64_t> lastIndex;
    std::optional<uint64_t> completeIndex;
    // Counts stops; a push that saw another count on entry belongs to a stopped job.
    uint64_t stopGeneration = 0;
    size_t waitingPushers = 0;
};

}  // namespace Pipeline
