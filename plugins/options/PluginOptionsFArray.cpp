/*
 * Defines this array option's destructor out of line, with the default cleanup.
 */
#include "plugins/PluginOptionsFArray.h"

PluginOptionsFArray::~PluginOptionsFArray() = default;
