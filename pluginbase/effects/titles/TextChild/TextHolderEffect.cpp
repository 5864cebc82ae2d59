/*
 * Defines the destructor out of line; members are destroyed in the default way.
 */
#include "pluginbase/effects/TextChild/TextHolderEffect.h"

TextHolderEffect::~TextHolderEffect() = default;
