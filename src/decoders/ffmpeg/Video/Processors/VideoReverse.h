#pragma once
// The reverse stage of video: collects the frames of a forward-decoded segment while their pts
// rise and emits them newest first when the segment ends (an earlier pts, a marker, the end, or
// a frame reaching the oldest frame already emitted). Frames at or after the oldest frame of the
// last emitted batch are dropped, so overlapping segments repeat nothing.

#include <atomic>
#include <cstdint>

#include "src/decoders/ffmpeg/AVProcessor.h"
#include "src/decoders/ffmpeg/FrameStack.h"

class VideoReverse : public AVProcessor {
public:
    static constexpr uint64_t kInputCapacity = 100;
    static constexpr int32_t kStackCapacity = 10000;

    VideoReverse();
    ~VideoReverse() override;

    // Fast requests also see every frame of the first segment at once, in decoding order.
    void SetFastFlag(bool value) { passFirstSegment = value; }
    int64_t GetLimitPts() const { return limitPts; }
    bool IsFirstSegment() const { return firstSegment; }

protected:
    int Process(std::shared_ptr<MediaFrame> frame, FrameList& list) override;
    void OnStart() override;
    void OnStop() override;

private:
    std::atomic<bool> passFirstSegment{false};
    std::atomic<bool> firstSegment{false};
    std::atomic<int64_t> limitPts{0};
    FrameStack stack{kStackCapacity};
};
