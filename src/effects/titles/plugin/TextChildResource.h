#pragma once
// Base of the seven resources whose effects are the children of a title. Loading stores nothing;
// each kind makes its child effect with itself as resource and no parent yet.

#include "src/model/effectmodel/EffectResource.h"

class TextChildResource : public EffectResource {
public:
    TextChildResource();
    ~TextChildResource() override;
    bool Load(const std::string& path) override;
};
