#pragma once
// The child resource of a title's Text child (its characters).

#include "text/plugin/TextChildResource.h"
#include "text/plugin/TextPlaceholderRes.h"

class TextBaseRes : public TextChildResource, public TextPlaceholderRes {
public:
    ~TextBaseRes() override;
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
