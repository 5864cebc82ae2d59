#pragma once
// The base every concrete picture effect is built on: a video effect marked as a block effect.

#include "src/gl/frames/VideoEffect.h"

class VideoBlockEffect : public VideoEffect {
public:
    VideoBlockEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner);
    VideoBlockEffect(std::shared_ptr<Resource> resource, Effect* parent);
    ~VideoBlockEffect() override;
};
