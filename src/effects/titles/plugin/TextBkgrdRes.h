#pragma once
// The child resource of a title's background plate.

#include "src/effects/titles/plugin/TextChildResource.h"

class TextBkgrdRes : public TextChildResource {
public:
    ~TextBkgrdRes() override;
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
