/*
 * Defines this array option's destructor out of line, with the default cleanup.
 */
#include "plugins/PluginOptionsIArray.h"

PluginOptionsIArray::~PluginOptionsIArray() = default;
