#pragma once
// The title of a media resource's subtitle stream: a text main effect that also keeps the media
// resource; it draws what its Text child holds.

#include "src/effects/titles/TextMain/TextMainEffect.h"

class SubtitleEffect : public TextMainEffect {
public:
    SubtitleEffect(std::shared_ptr<Resource> mediaResource, std::shared_ptr<Resource> textResource,
                   MediaAttribute* owner, const TimeKey& duration);
    ~SubtitleEffect() override;

    std::shared_ptr<Resource> MediaResource() const { return mediaResource; }

private:
    std::shared_ptr<Resource> mediaResource;
};
