/*
 * Passes the text resource to the title base, which does the drawing, and keeps the media resource
 * beside it.
 */
#include "src/effects/titles/TextMain/SubtitleEffect.h"

SubtitleEffect::SubtitleEffect(std::shared_ptr<Resource> media, std::shared_ptr<Resource> textResource,
                               MediaAttribute* owner, const TimeKey& duration)
    : TextMainEffect(std::move(textResource), owner, duration), mediaResource(std::move(media)) {}

SubtitleEffect::~SubtitleEffect() = default;
