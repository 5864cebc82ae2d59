/*
 * Anchors the marker's virtual destructor; it has no state.
 */
#include "src/effects/titles/plugin/TextPlaceholderRes.h"

TextPlaceholderRes::~TextPlaceholderRes() = default;
