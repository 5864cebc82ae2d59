#pragma once
// The frames a decoder thread delivered last, by pts, so that a short backward seek or a repeated
// request is answered by replaying them instead of decoding again. Used by the media decoder's
// thread only; no lock.

#include <cstdint>
#include <map>
#include <memory>

class MediaFrame;

class DecoderFrameCache {
public:
    explicit DecoderFrameCache(int32_t capacity) : capacity(capacity) {}

    // Keeps a frame under its pts (an equal pts already kept wins), dropping the smallest pts while
    // full; ends any replay. A disabled cache keeps nothing.
    void Insert(std::shared_ptr<MediaFrame> frame);
    // The next frame of the replay, or empty.
    std::shared_ptr<MediaFrame> Next();
    // Starts a replay at the frame with the largest pts not above `pts`. False when disabled,
    // empty, below the smallest pts, or above the largest (the replay then starts at the last).
    bool SeekTo(int64_t pts);
    int64_t FirstPts() const;
    bool IsEmpty() const { return frames.empty(); }
    size_t Size() const { return frames.size(); }
    // Switching off forgets every frame.
    void SetEnabled(bool on);
    bool IsEnabled() const { return enabled; }

private:
    bool enabled = true;
    std::map<int64_t, std::shared_ptr<MediaFrame>> frames;
    int32_t capacity;
    std::map<int64_t, std::shared_ptr<MediaFrame>>::iterator cursor = frames.end();
};
