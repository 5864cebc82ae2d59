#pragma once
// The bounded hand-off of decoded frames from one decoder thread to the AI processing thread. A full
// queue blocks the pusher until a pop, a refusal of its key or a stop; an empty one blocks the popper
// until a push or a stop. A stopped queue refuses everything and holds nothing.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class MediaFrame;

class SourceFrameQueue {
public:
    // `capacity` frames may wait (at least one); the AI processor uses 2. The queue starts running.
    explicit SourceFrameQueue(int capacity);
    ~SourceFrameQueue();
    SourceFrameQueue(const SourceFrameQueue&) = delete;
    SourceFrameQueue& operator=(const SourceFrameQueue&) = delete;

    // Queues the frame under `key`, waiting while the queue is full. A null frame queues an end marker
    // at once, full or not. False when the key is refused or the queue is (or gets) stopped.
    bool Push(void* key, std::shared_ptr<MediaFrame> frame);
    // The oldest frame, waiting while the queue is empty; its key goes to `key` when given. Empty when
    // the queue is (or gets) stopped.
    std::shared_ptr<MediaFrame> Pop(void** key);
    // Stopping drops every queued frame and empties both key lists; both wake every waiter.
    void SetRunning(bool running);
    bool IsRunning() const;

    // Frames pushed under a refused key are turned away, also a pusher already waiting.
    void RefuseKey(void* key);
    bool IsRefused(void* key) const;
    // A second list of keys its users keep with the queue; emptied when the queue stops.
    void NoteKey(void* key);
    bool IsNoted(void* key) const;
    int Size() const;
    // Pushers waiting for room, for owners and tests that must know a producer is blocked.
    int WaitingPushers() const;

private:
    struct Entry {
        void* key;
        std::shared_ptr<MediaFrame> frame;
    };

    mutable std::mutex mutex;
    std::condition_variable condition;
    bool running = true;
    const int capacity;
    std::deque<Entry> entries;
    std::vector<void*> refusedKeys;
    std::vector<void*> notedKeys;
    int waitingPushers = 0;
};
