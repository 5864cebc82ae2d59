#pragma once
// The render information of a picture render pass together with what the geometry effects read and
// write beyond it: the frame's times in each time domain (for settings keyed in file or block time),
// and, written by the placement effect, the frame it drew and where it drew it.

#include <memory>

#include "player/VideoUniversalInfo.h"
#include "utils/Rect2DInfo.h"
#include "utils/TimeKey.h"

class VideoFrame;

class EffectRenderInfo : public VideoUniversalInfo {
public:
    using VideoUniversalInfo::VideoUniversalInfo;
    ~EffectRenderInfo() override = default;

    TimeKey fileTime{0.0};
    TimeKey sourceBlockTime{0.0};
    TimeKey blockTime{0.0};
    // The block's play duration and the frame rate of the render (shader-effect inputs).
    TimeKey blockDuration{0.0};
    double frameRate = 0.0;
    // Written by the transformer's filter.
    std::shared_ptr<VideoFrame> currentFrame;
    Rect2DInfo displayRect;
};
