#pragma once
// The frames a media decoder keeps buffered, newest first (descending pts, kept so by the decoder
// that fills it), answering whether a time stamp lies within them. Safe to use from several threads.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

class MediaFrame;

class FrameRing {
public:
    // The decoder adds decoded frames at the front and drops old ones at the back. Null frames are
    // not kept.
    void PushFront(std::shared_ptr<MediaFrame> frame);
    void PushBack(std::shared_ptr<MediaFrame> frame);
    std::shared_ptr<MediaFrame> PopFront();
    std::shared_ptr<MediaFrame> PopBack();
    void Clear();
    int Size() const;

    // True when the ring is not empty and pts lies between its back (oldest) and front (newest).
    bool ContainsPts(int64_t pts) const;

private:
    mutable std::mutex mutex;
    std::deque<std::shared_ptr<MediaFrame>> frames;
};
