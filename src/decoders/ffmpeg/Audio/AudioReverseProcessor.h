#pragma once
// The reverse stage of audio: collects the blocks of a forward-decoded segment and emits them newest
// first when an earlier block, a marker or the end arrives; blocks at or after the oldest block of
// the last emitted batch are dropped. The samples inside a block keep their order.

#include <cstdint>

#include "src/decoders/ffmpeg/AVProcessor.h"
#include "src/decoders/ffmpeg/FrameStack.h"

extern "C" {
#include <libavutil/avutil.h>
}

class AudioReverseProcessor : public AVProcessor {
public:
    static constexpr int32_t kStackCapacity = 1000;

    AudioReverseProcessor();
    ~AudioReverseProcessor() override;

    int64_t GetLimitPts() const { return limitPts; }

protected:
    int Process(std::shared_ptr<MediaFrame> frame, FrameList& list) override;
    void OnStop() override;
    void Flush(FrameList& list);

private:
    int64_t limitPts = AV_NOPTS_VALUE;
    FrameStack stack{kStackCapacity};
};
