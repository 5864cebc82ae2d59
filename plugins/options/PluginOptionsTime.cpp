/*
 * Defines the time option's destructor out of line, with the default cleanup.
 */
#include "plugins/PluginOptionsTime.h"

PluginOptionsTime::~PluginOptionsTime() = default;
