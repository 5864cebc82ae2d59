#pragma once
// The child resource of a title's colour layers.

#include "src/effects/titles/plugin/TextChildResource.h"

class TextCharChildRes : public TextChildResource {
public:
    ~TextCharChildRes() override;
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
