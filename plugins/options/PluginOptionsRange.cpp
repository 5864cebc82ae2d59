/*
 * Defines the range option's destructor out of line, with the default cleanup.
 */
#include "plugins/PluginOptionsRange.h"

PluginOptionsRange::~PluginOptionsRange() = default;
