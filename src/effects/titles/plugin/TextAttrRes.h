#pragma once
// The child resource of a title's Layout child (direction, alignment, spacing).

#include "src/effects/titles/plugin/TextChildResource.h"
#include "src/effects/titles/plugin/TextPlaceholderRes.h"

class TextAttrRes : public TextChildResource, public TextPlaceholderRes {
public:
    ~TextAttrRes() override;
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
