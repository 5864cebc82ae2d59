#pragma once
// The resource of an effect that works on pictures: the block effects, LUTs, masks and text.

#include "src/model/effectmodel/EffectResource.h"

class VideoEffectResource : public EffectResource {
public:
    VideoEffectResource();
    ~VideoEffectResource() override;
};
