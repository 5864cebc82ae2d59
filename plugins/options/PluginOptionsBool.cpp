/*
 * Defines the bool option's destructor out of line, with the default cleanup.
 */
#include "plugins/PluginOptionsBool.h"

PluginOptionsBool::~PluginOptionsBool() = default;
