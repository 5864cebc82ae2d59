/*
 * Draws the first input frame into the output's texture at display size, through the painter's
 * input colour transform. filter waits for the input texture, works out the upright size, picks
 * 8-bit or half-float storage, resizes and binds the target, then draws. It reports false when a
 * frame, the device or the frame buffer is missing, or when the size is not positive.
 */
#include "src/effects/imagerenderer/FFmpegImageRenderer.h"

#include <utility>

#include "src/model/effectmodel/ColorParameter.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/FrameGeometry.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/ImagePixelFormat.h"
#include "src/gl/opengl/InputColorTransform.h"
#include "src/gl/opengl/Texture2D.h"

FFmpegImageRenderer::FFmpegImageRenderer(std::shared_ptr<Resource> resource, Effect* parent)
    : VideoBlockEffect(std::move(resource), parent) {
    SetEnabled(false);
    SetBuiltIn(true);
}

FFmpegImageRenderer::~FFmpegImageRenderer() = default;

// The copy takes over just the resource; its disabled and built-in flags come from the
// constructor.
std::shared_ptr<Effect> FFmpegImageRenderer::Clone(Effect* parent) {
    return std::make_shared<FFmpegImageRenderer>(GetResource(), parent);
}

bool FFmpegImageRenderer::IsHdrTransfer(int transfer) {
    return InputColorTransform::IsHdrTransfer(transfer);
}

void FFmpegImageRenderer::DisplaySize(VideoFrame& frame, int& width, int& height) {
    height = frame.GetHeight();
    const double aspect = frame.GetDisplayAspectRatio();
    // The product is truncated: height 480 with aspect 1.5 gives 720 x 480, and a rotation of 90
    // then makes it 480 x 720.
    width = aspect > 0.0 ? static_cast<int>(aspect * height) : frame.GetWidth();
    if (frame.GetRotation() % 180 != 0) std::swap(width, height);
}

bool FFmpegImageRenderer::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                                 const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                                 const std::shared_ptr<VideoFrame>& output) {
    if (inputs.empty() || !inputs[0] || !output) return false;
    auto videoInfo = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!videoInfo || !videoInfo->device) return false;
    VideoFrame& in = *inputs[0];
    // Has to come before the texture is fetched and drawn from.
    in.WaitTexture();
    GLPainter* painter = videoInfo->device->GetPainter();
    if (!painter) return false;
    FrameBufferObject* fbo = painter->GetFrameBuffer();
    Texture2D* source = in.GetTexture();
    Texture2D* target = output->GetTexture();
    if (!source || !target || !fbo) return false;

    const ColorParameter* colour = in.GetColorParameter();
    const bool hdr = colour && IsHdrTransfer(colour->colorTransfer);
    // The geometry keeps the stored size and the rotation, while the target takes the display
    // size, already exchanged for a quarter turn.
    FrameGeometry geometry{in.GetWidth(), in.GetHeight(), in.GetRotation(), in.GetVerticalFlip()};
    int width = 0;
    int height = 0;
    DisplaySize(in, width, height);
    if (width <= 0 || height <= 0) return false;

    bool half = DefaultTextureIsHalfFloat();
    if (videoInfo->outputMode == 1) half = false;
    if (videoInfo->outputMode == 2) half = hdr;
    target->Resize(width, height, half ? ImagePixelFormat::RGBA16F : ImagePixelFormat::RGBA);
    output->SetSize(width, height);
    if (!fbo->Bind(target)) return false;
    // A frame that is already converted passes no colour parameters, so the conversion is not
    // asked for twice. The HDR choice above still looks at the frame's own parameters.
    const ColorParameter* transform = in.IsColorConverted() ? nullptr : colour;
    if (half) {
        painter->InputTransformHalf(source, &geometry, transform);
    } else {
        painter->InputTransformPlain(source, &geometry, transform);
    }
    fbo->Unbind(true);
    return true;
}
