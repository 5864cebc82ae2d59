/*
 * Renders an effect's attached mask into a frame of its own. RenderMaskLayer takes the device and
 * the frame pool from the picture pass's record, fills one pooled frame with white, passes it to
 * the mask's filter as input and returns a second pooled frame as the output. A missing piece on
 * the way gives an empty result, so callers have to test for it.
 */
#include "src/gl/frames/VideoEffect.h"

#include <utility>

#include "src/gl/frames/VideoFrame.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/ResizeTextureToSize.h"
#include "src/gl/frames/TempFramePool.h"

VideoEffect::VideoEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : Effect(std::move(resource), owner) {}

VideoEffect::VideoEffect(std::shared_ptr<Resource> resource, Effect* parent)
    : Effect(std::move(resource), parent) {}

VideoEffect::~VideoEffect() = default;

std::shared_ptr<VideoFrame> VideoEffect::RenderMaskLayer(const std::shared_ptr<UniversalInfo>& info,
                                                         const PairF& size) {
    auto videoInfo = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!videoInfo) return nullptr;
    std::shared_ptr<Effect> mask = GetMaskEffect();
    if (!mask) return nullptr;
    GLPainter* painter = videoInfo->device ? videoInfo->device->GetPainter() : nullptr;
    FrameBufferObject* fbo = painter ? painter->GetFrameBuffer() : nullptr;
    if (!fbo || !videoInfo->framePool) return nullptr;
    // With (0, 0) CreateFrame skips its own resize, which leaves the sizing to ResizeTextureToSize
    // below.
    const PairF noSize(ValueKey(0), ValueKey(0));
    // The mask draws over an opaque white canvas of the layer's size.
    std::shared_ptr<VideoFrame> canvas = videoInfo->framePool->CreateFrame(noSize);
    if (!canvas || !canvas->GetTexture()) return nullptr;
    // The frame caches its size apart from the texture's: GetWidth and GetHeight fall back on this
    // cache while the texture is not marked as holding content.
    canvas->SetSizeFromPair(size);
    ResizeTextureToSize(canvas->GetTexture(), size, 0);
    if (!fbo->Fill(canvas->GetTexture(), {1.0f, 1.0f, 1.0f, 1.0f})) return nullptr;
    std::shared_ptr<VideoFrame> layer = videoInfo->framePool->CreateFrame(noSize);
    if (!layer || !layer->GetTexture()) return nullptr;
    layer->SetSizeFromPair(size);
    ResizeTextureToSize(layer->GetTexture(), size, 0);
    // Both frames stay in the pass's pool, so the layer can be sampled for the rest of the pass.
    if (!mask->filter(info, nullptr, {canvas}, layer)) return nullptr;
    return layer;
}
