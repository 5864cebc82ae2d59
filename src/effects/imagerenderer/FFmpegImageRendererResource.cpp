/*
 * Describes the image renderer as an effect resource with zero duration and empty name and path,
 * and creates renderers that refer back to this resource and start without a parent effect.
 */
#include "src/effects/imagerenderer/FFmpegImageRendererResource.h"

#include "src/effects/imagerenderer/FFmpegImageRenderer.h"

FFmpegImageRendererResource::FFmpegImageRendererResource() {
    SetIsMediaSource(false);
    SetType(kResourceEffect);
    SetUuid("FFmpegRenderer");
    SetTitle("FFmpegRenderer");
    SetDuration(TimeKey(0.0));
    SetName("");
    SetPath("");
}

FFmpegImageRendererResource::~FFmpegImageRendererResource() = default;

std::shared_ptr<Effect> FFmpegImageRendererResource::CreateEffect(std::shared_ptr<BlockDuration>) {
    std::shared_ptr<Resource> self = shared_from_this();
    return std::make_shared<FFmpegImageRenderer>(self, static_cast<Effect*>(nullptr));
}
