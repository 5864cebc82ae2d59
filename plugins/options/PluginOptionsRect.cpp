/*
 * Defines the rectangle option's destructor out of line, with the default cleanup.
 */
#include "plugins/PluginOptionsRect.h"

PluginOptionsRect::~PluginOptionsRect() = default;
