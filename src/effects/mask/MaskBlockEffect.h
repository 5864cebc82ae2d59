#pragma once
// The common base of the mask effects: whether the effect is the container of mask layers, and three
// factors kept for the mask controller.

#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"

class MaskBlockEffect : public VideoBlockEffect {
public:
    MaskBlockEffect(std::shared_ptr<Resource> resource, Effect* parent, int isContainer)
        : VideoBlockEffect(std::move(resource), parent), isContainer(isContainer) {}
    ~MaskBlockEffect() override = default;

    int IsContainer() const { return isContainer; }
    virtual bool UsesFileTime() const { return false; }

    float factors[3] = {1.0f, 1.0f, 1.0f};

protected:
    int isContainer;
};
