#include "pluginbase/effects/titles/TextChild/TextHolderEffect.h"

TextHolderEffect::~TextHolderEffect() = default;
