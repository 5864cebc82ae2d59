/*
 * Keeps the latest frames in a vector with the newest at the back. Every access to it holds the
 * one mutex, so single calls may come from several threads.
 */
#include "src/decoders/ffmpeg/FrameStack.h"

#include "src/model/effectmodel/MediaFrame.h"

FrameStack::FrameStack(int32_t capacity) : capacity(capacity) {}

void FrameStack::Push(std::shared_ptr<MediaFrame> frame) {
    std::lock_guard<std::mutex> lock(mutex);
    frames.push_back(std::move(frame));
    // Each push adds one frame, so dropping one is enough: with capacity 3, the fourth push drops
    // the first. A capacity of 0 drops the pushed frame itself.
    if (static_cast<int64_t>(frames.size()) > capacity) frames.erase(frames.begin());
}

std::shared_ptr<MediaFrame> FrameStack::Top() {
    std::lock_guard<std::mutex> lock(mutex);
    return frames.empty() ? nullptr : frames.back();
}

std::shared_ptr<MediaFrame> FrameStack::Bottom() {
    std::lock_guard<std::mutex> lock(mutex);
    return frames.empty() ? nullptr : frames.front();
}

std::shared_ptr<MediaFrame> FrameStack::Pop() {
    std::lock_guard<std::mutex> lock(mutex);
    if (frames.empty()) return {};
    std::shared_ptr<MediaFrame> frame = std::move(frames.back());
    frames.pop_back();
    return frame;
}

void FrameStack::Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    frames.clear();
}

bool FrameStack::IsEmpty() {
    std::lock_guard<std::mutex> lock(mutex);
    return frames.empty();
}
