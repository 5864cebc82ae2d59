#pragma once
// The child resource of a title's borders.

#include "src/effects/titles/plugin/TextChildResource.h"

class TextBorderChildRes : public TextChildResource {
public:
    ~TextBorderChildRes() override;
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
