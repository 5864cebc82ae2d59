/*
 * Defines the destructor out of line, with nothing beyond the default cleanup.
 */
#include "text/plugin/TextPlaceholderRes.h"

TextPlaceholderRes::~TextPlaceholderRes() = default;
