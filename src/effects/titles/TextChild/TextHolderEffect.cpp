/*
 * Defines the destructor out of line for the holder base class.
 */
#include "src/effects/titles/TextChild/TextHolderEffect.h"

TextHolderEffect::~TextHolderEffect() = default;
