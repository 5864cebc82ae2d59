/*
 * Adds the resource's subtitle streams to what VideoAttribute sets up. The base constructor runs
 * first, so `streams` already holds the video streams when AddTextStreams appends to it, and the
 * id set there is overwritten here.
 */
#include "src/model/effectmodel/TextAttribute.h"

#include <utility>

#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/TextStream.h"

TextAttribute::TextAttribute(std::shared_ptr<Resource> resource, std::shared_ptr<Stream> stream,
                             EffectGroups groups, BlockAttribute* owner)
    : VideoAttribute(std::move(resource), std::move(stream), std::move(groups), owner) {
    AddTextStreams();
    id = "TextAttribute";
}

TextAttribute::TextAttribute(std::shared_ptr<Resource> resource, std::shared_ptr<Stream> stream,
                             const EffectList& effects, BlockAttribute* owner)
    : VideoAttribute(std::move(resource), std::move(stream), effects, owner) {
    AddTextStreams();
    id = "TextAttribute";
}

TextAttribute::~TextAttribute() = default;

void TextAttribute::AddTextStreams() {
    if (!resource) return;
    for (const auto& stream : resource->GetStreams()) {
        // The cast is only a filter; the list keeps the pointer in its base type.
        if (std::dynamic_pointer_cast<TextStream>(stream)) streams.push_back(stream);
    }
}

std::shared_ptr<MediaAttribute> TextAttribute::Clone(BlockAttribute* ownerBlock) {
    // Built with an empty effect list, because CopyFrom brings over the contents afterwards.
    // shared_from_this needs this attribute to be in a shared pointer already.
    auto copy = std::make_shared<TextAttribute>(resource, currentStream, EffectList{}, ownerBlock);
    copy->CopyFrom(shared_from_this());
    return copy;
}

bool TextAttribute::CopyFrom(const std::shared_ptr<MediaAttribute>& other) {
    if (!std::dynamic_pointer_cast<TextAttribute>(other)) return false;
    // Goes past VideoAttribute::CopyFrom, whose wider type test adds nothing once the other is
    // known to be a text attribute.
    return MediaAttribute::CopyFrom(other);
}

bool TextAttribute::CopyValuesFrom(const std::shared_ptr<MediaAttribute>& other,
                                   const std::shared_ptr<BlockDuration>& otherDuration) {
    if (!std::dynamic_pointer_cast<TextAttribute>(other)) return false;
    return MediaAttribute::CopyValuesFrom(other, otherDuration);
}
