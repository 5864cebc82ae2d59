/*
 * Defines the int option's destructor out of line, with the default cleanup.
 */
#include "plugins/PluginOptionsInt.h"

PluginOptionsInt::~PluginOptionsInt() = default;
