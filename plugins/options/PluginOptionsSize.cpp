/*
 * Defines the size option's destructor out of line, with the default cleanup.
 */
#include "plugins/PluginOptionsSize.h"

PluginOptionsSize::~PluginOptionsSize() = default;
