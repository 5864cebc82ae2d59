#pragma once
// The common base of the child effects that hold a title's data (base-info) and its plate
// (background); it adds nothing of its own.

#include "src/effects/titles/TextChild/TextChildEffect.h"

class TextHolderEffect : public TextChildEffect {
public:
    using TextChildEffect::TextChildEffect;
    ~TextHolderEffect() override;
};
