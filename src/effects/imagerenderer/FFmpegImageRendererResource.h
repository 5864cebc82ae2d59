#pragma once
// The effect resource of the image renderer: a built-in effect kind, not a media source.

#include <memory>

#include "src/model/effectmodel/EffectResource.h"

class FFmpegImageRendererResource : public EffectResource {
public:
    FFmpegImageRendererResource();
    ~FFmpegImageRendererResource() override;

    // The resource must be held by a shared pointer (else std::bad_weak_ptr); the duration is unused.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
