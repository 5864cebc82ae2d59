/*
 * A mutex-guarded double-ended queue of shared frames. Each call locks on its own, so an answer
 * from Size or ContainsPts may be out of date by the time the caller pops.
 */
#include "src/model/effectmodel/FrameRing.h"

#include <utility>

#include "src/model/effectmodel/MediaFrame.h"

void FrameRing::PushFront(std::shared_ptr<MediaFrame> frame) {
    if (!frame) return;
    std::lock_guard<std::mutex> lock(mutex);
    frames.push_front(std::move(frame));
}

void FrameRing::PushBack(std::shared_ptr<MediaFrame> frame) {
    if (!frame) return;
    std::lock_guard<std::mutex> lock(mutex);
    frames.push_back(std::move(frame));
}

std::shared_ptr<MediaFrame> FrameRing::PopFront() {
    std::lock_guard<std::mutex> lock(mutex);
    if (frames.empty()) return nullptr;
    auto frame = std::move(frames.front());
    frames.pop_front();
    return frame;
}

std::shared_ptr<MediaFrame> FrameRing::PopBack() {
    std::lock_guard<std::mutex> lock(mutex);
    if (frames.empty()) return nullptr;
    auto frame = std::move(frames.back());
    frames.pop_back();
    return frame;
}

void FrameRing::Clear() {
    // Declared outside the locked scope so that the frames are released after the mutex is free;
    // otherwise other threads would wait while many frames are destroyed.
    std::deque<std::shared_ptr<MediaFrame>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        dropped.swap(frames);
    }
}

int FrameRing::Size() const {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(frames.size());
}

bool FrameRing::ContainsPts(int64_t pts) const {
    std::lock_guard<std::mutex> lock(mutex);
    // Checks only the two ends, so it relies on the descending order. With 300, 200, 100 buffered,
    // 100, 150 and 300 give true and 301 gives false; 150 counts although no frame has exactly
    // that stamp.
    return !frames.empty() && frames.front()->GetPts() >= pts && frames.back()->GetPts() <= pts;
}
