/*
 * Fills the attribute's stream list from its resource and limits which effects and which copy
 * sources it accepts. Both constructors let MediaAttribute take the arguments, then append the
 * video streams and set the id; TextAttribute builds on the same constructors. Copying only tests
 * the type here and leaves the work to MediaAttribute.
 */
#include "src/model/effectmodel/VideoAttribute.h"

#include <utility>

#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/VideoEffectResource.h"
#include "src/model/effectmodel/VideoStream.h"

VideoAttribute::VideoAttribute(std::shared_ptr<Resource> resource, std::shared_ptr<Stream> stream,
                               EffectGroups groups, BlockAttribute* owner)
    : MediaAttribute(std::move(resource), std::move(stream), std::move(groups), owner) {
    // The `resource` parameter has been moved from by now, so the work sits in a method that sees
    // the member instead.
    AddVideoStreams();
    id = "VideoAttribute";
}

VideoAttribute::VideoAttribute(std::shared_ptr<Resource> resource, std::shared_ptr<Stream> stream,
                               const EffectList& effects, BlockAttribute* owner)
    : MediaAttribute(std::move(resource), std::move(stream), effects, owner) {
    AddVideoStreams();
    id = "VideoAttribute";
}

VideoAttribute::~VideoAttribute() = default;

void VideoAttribute::AddVideoStreams() {
    if (!resource) return;
    for (const auto& stream : resource->GetStreams()) {
        auto video = std::dynamic_pointer_cast<VideoStream>(stream);
        // Cover art is tested only at this moment: a stream whose flag changes later is neither
        // added nor removed.
        if (video && !video->coverArt) streams.push_back(stream);
    }
}

std::shared_ptr<MediaAttribute> VideoAttribute::Clone(BlockAttribute* ownerBlock) {
    auto copy = std::make_shared<VideoAttribute>(resource, currentStream, EffectList{}, ownerBlock);
    // The copy starts without effects and is filled here, so construction must come first; this
    // attribute must itself be held by a shared pointer.
    copy->CopyFrom(shared_from_this());
    return copy;
}

bool VideoAttribute::CanAddEffect(const std::shared_ptr<Resource>& effectResource) {
    // A null resource fails the cast too, so GetUuid below is not reached with one.
    if (!std::dynamic_pointer_cast<VideoEffectResource>(effectResource)) return false;
    return GetEnabledEffectsOfResource(effectResource->GetUuid()).empty();
}

bool VideoAttribute::CopyFrom(const std::shared_ptr<MediaAttribute>& other) {
    // The cast also accepts a TextAttribute, which derives from this class, and rejects null.
    if (!std::dynamic_pointer_cast<VideoAttribute>(other)) return false;
    return MediaAttribute::CopyFrom(other);
}

bool VideoAttribute::CopyValuesFrom(const std::shared_ptr<MediaAttribute>& other,
                                    const std::shared_ptr<BlockDuration>& otherDuration) {
    if (!std::dynamic_pointer_cast<VideoAttribute>(other)) return false;
    return MediaAttribute::CopyValuesFrom(other, otherDuration);
}
