#pragma once
// The child resource of a title's shadows.

#include "src/effects/titles/plugin/TextChildResource.h"

class TextShadowChildRes : public TextChildResource {
public:
    ~TextShadowChildRes() override;
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
