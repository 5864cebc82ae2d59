#include "Decoder/VideoEffect.h"

#include <utility>

#include "player/VideoUniversalInfo.h"

VideoEffect::VideoEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : Effect(std::move(resource), owner) {}

VideoEffect::VideoEffect(std::shared_ptr<Resource> resource, Effect* parent)
    : Effect(std::move(resource), parent) {}

VideoEffect::~VideoEffect() = default;

std::shared_ptr<VideoFrame> VideoEffect::RenderMaskLayer(const std::shared_ptr<UniversalInfo>& info,
                                                         const PairF&) {
    auto videoInfo = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!videoInfo) return nullptr;
    std::shared_ptr<Effect> mask = GetMaskEffect();
    if (!mask) return nullptr;
    // The white canvas and the mask's render need frames from the render pass's pool, which come
    // with the GL frame layer; until then no layer is rendered.
    return nullptr;
}
