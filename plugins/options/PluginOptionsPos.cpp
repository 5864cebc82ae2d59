/*
 * Defines the position option's destructor out of line, with the default cleanup.
 */
#include "plugins/PluginOptionsPos.h"

PluginOptionsPos::~PluginOptionsPos() = default;
