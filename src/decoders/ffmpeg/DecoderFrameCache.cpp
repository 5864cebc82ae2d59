/*
 * Keeps recent frames in a map sorted by pts and replays them through one cursor. SeekTo places
 * the cursor, Next walks it to the end, and Insert moves it to the end, which also replaces an
 * iterator its erase may have invalidated.
 */
#include "src/decoders/ffmpeg/DecoderFrameCache.h"

#include "src/model/effectmodel/MediaFrame.h"

void DecoderFrameCache::Insert(std::shared_ptr<MediaFrame> frame) {
    if (enabled && frame) {
        while (!frames.empty() && static_cast<int64_t>(frames.size()) >= capacity)
            frames.erase(frames.begin());
        frames.emplace(frame->GetPts(), std::move(frame));
    }
    cursor = frames.end();
}

std::shared_ptr<MediaFrame> DecoderFrameCache::Next() {
    if (!enabled || cursor == frames.end()) return nullptr;
    return (cursor++)->second;
}

bool DecoderFrameCache::SeekTo(int64_t pts) {
    if (!enabled || frames.empty() || pts < frames.begin()->first) return false;
    if (pts > frames.rbegin()->first) {
        cursor = std::prev(frames.end());
        return false;
    }
    // With pts 0, 40 and 80 kept, 50 finds 80 and steps back to 40.
    cursor = std::prev(frames.upper_bound(pts));
    return true;
}

int64_t DecoderFrameCache::FirstPts() const {
    return frames.empty() ? -1 : frames.begin()->first;
}

void DecoderFrameCache::SetEnabled(bool on) {
    enabled = on;
    if (!on) {
        frames.clear();
        cursor = frames.end();
    }
}
