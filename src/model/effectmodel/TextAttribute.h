#pragma once
// The media attribute of a text or subtitle block: the video streams of its resource, then its
// subtitle streams.

#include "src/model/effectmodel/VideoAttribute.h"

class TextAttribute : public VideoAttribute {
public:
    TextAttribute(std::shared_ptr<Resource> resource, std::shared_ptr<Stream> stream, EffectGroups groups,
                  BlockAttribute* owner);
    TextAttribute(std::shared_ptr<Resource> resource, std::shared_ptr<Stream> stream,
                  const EffectList& effects, BlockAttribute* owner);
    ~TextAttribute() override;

    std::shared_ptr<MediaAttribute> Clone(BlockAttribute* ownerBlock) override;
    // Only from another text attribute.
    bool CopyFrom(const std::shared_ptr<MediaAttribute>& other) override;
    bool CopyValuesFrom(const std::shared_ptr<MediaAttribute>& other,
                        const std::shared_ptr<BlockDuration>& otherDuration) override;

private:
    void AddTextStreams();
};
