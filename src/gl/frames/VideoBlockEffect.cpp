/*
 * Builds a VideoEffect from either an owner or a parent effect and sets the inherited blockEffect
 * flag, which starts as false.
 */
#include "src/gl/frames/VideoBlockEffect.h"

#include <utility>

VideoBlockEffect::VideoBlockEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : VideoEffect(std::move(resource), owner) {
    blockEffect = true;
}

VideoBlockEffect::VideoBlockEffect(std::shared_ptr<Resource> resource, Effect* parent)
    : VideoEffect(std::move(resource), parent) {
    blockEffect = true;
}

VideoBlockEffect::~VideoBlockEffect() = default;
