#pragma once
// The child resource of a title's Position child (scale, angle, centre, anchor).

#include "src/effects/titles/plugin/TextChildResource.h"
#include "src/effects/titles/plugin/TextPlaceholderRes.h"

class TextTransRes : public TextChildResource, public TextPlaceholderRes {
public:
    ~TextTransRes() override;
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
