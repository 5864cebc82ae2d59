#pragma once
// The child resource of a title's Text child (its characters).

#include "src/effects/titles/plugin/TextChildResource.h"
#include "src/effects/titles/plugin/TextPlaceholderRes.h"

class TextBaseRes : public TextChildResource, public TextPlaceholderRes {
public:
    ~TextBaseRes() override;
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
