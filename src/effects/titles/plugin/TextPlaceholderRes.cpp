#include "pluginbase/effects/titles/plugin/TextPlaceholderRes.h"

TextPlaceholderRes::~TextPlaceholderRes() = default;
