#pragma once
// Base of the resources whose effects work on pictures; only these can be added to the picture
// attributes of a block.

#include "Decoder/EffectResource.h"

class VideoEffectResource : public EffectResource {
public:
    VideoEffectResource() = default;
    ~VideoEffectResource() override;
};
