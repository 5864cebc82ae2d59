#pragma once
// The render information of a picture render pass together with what the effects read and write
// beyond it: the frame rate of the render (a shader-effect input) and, written by the placement
// effect, the frame it drew and where it drew it. The frame's times are the base record's.

#include <memory>

#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/foundation/utils/Rect2DInfo.h"

class VideoFrame;

class EffectRenderInfo : public VideoUniversalInfo {
public:
    using VideoUniversalInfo::VideoUniversalInfo;
    ~EffectRenderInfo() override = default;

    double frameRate = 0.0;
    // Written by the transformer's filter.
    std::shared_ptr<VideoFrame> currentFrame;
    Rect2DInfo displayRect;
};
