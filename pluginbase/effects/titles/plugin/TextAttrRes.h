#pragma once
// The child resource of a title's Layout child (direction, alignment, spacing).

#include "text/plugin/TextChildResource.h"
#include "text/plugin/TextPlaceholderRes.h"

class TextAttrRes : public TextChildResource, public TextPlaceholderRes {
public:
    ~TextAttrRes() override;
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
