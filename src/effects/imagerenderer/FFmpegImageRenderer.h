#pragma once
// Turns a decoded media frame (a texture in the decoder's layout: YUV or RGB, any depth, turned,
// mirrored or HDR-coded) into an upright RGBA picture of display size. Stateless: one instance serves
// every thread that passes its own device (in the info) and frames, with a GLEnvironment held.
// Texture mode of the info (outputMode): 1 gives 8-bit, 2 half-float only for HDR transfers (those the
// input colour transform takes as HDR), anything else the process default.

#include <memory>
#include <vector>

#include "src/gl/frames/VideoBlockEffect.h"

class FFmpegImageRenderer : public VideoBlockEffect {
public:
    FFmpegImageRenderer(std::shared_ptr<Resource> resource, Effect* parent);
    ~FFmpegImageRenderer() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& source,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    // The display size of a frame: width from the display aspect ratio when it is positive, exchanged with
    // the height for a quarter turn.
    static void DisplaySize(VideoFrame& frame, int& width, int& height);
    // The input colour transform's rule (InputColorTransform::IsHdrTransfer).
    static bool IsHdrTransfer(int transfer);
};
