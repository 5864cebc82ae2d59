#pragma once
// A bounded, thread-safe stack of shared media frames: the reverse-playback stages fill it while
// decoding forwards and empty it backwards. Beyond its capacity the oldest frame is dropped.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class MediaFrame;

class FrameStack {
public:
    explicit FrameStack(int32_t capacity);
    void Push(std::shared_ptr<MediaFrame> frame);
    // Newest and oldest frame; empty on an empty stack.
    std::shared_ptr<MediaFrame> Top();
    std::shared_ptr<MediaFrame> Bottom();
    // Removes and gives the newest frame; empty on an empty stack.
    std::shared_ptr<MediaFrame> Pop();
    void Clear();
    bool IsEmpty();

private:
    std::vector<std::shared_ptr<MediaFrame>> frames;  // oldest first
    int32_t capacity;
    std::mutex mutex;
};
