#pragma once
// The media attribute of a video or still-image block: it presents the resource's video streams
// (cover art excluded) and takes video effects that are not in it yet.

#include "src/model/effectmodel/MediaAttribute.h"

class VideoAttribute : public MediaAttribute {
public:
    VideoAttribute(std::shared_ptr<Resource> resource, std::shared_ptr<Stream> stream, EffectGroups groups,
                   BlockAttribute* owner);
    VideoAttribute(std::shared_ptr<Resource> resource, std::shared_ptr<Stream> stream,
                   const EffectList& effects, BlockAttribute* owner);
    ~VideoAttribute() override;

    std::shared_ptr<MediaAttribute> Clone(BlockAttribute* ownerBlock) override;
    // A video effect resource with no enabled effect in the attribute yet.
    bool CanAddEffect(const std::shared_ptr<Resource>& resource) override;
    // Only from another video attribute (a text attribute is one).
    bool CopyFrom(const std::shared_ptr<MediaAttribute>& other) override;
    bool CopyValuesFrom(const std::shared_ptr<MediaAttribute>& other,
                        const std::shared_ptr<BlockDuration>& otherDuration) override;

protected:
    void AddVideoStreams();
};
