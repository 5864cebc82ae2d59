/*
 * Defines the title option's destructor out of line, with the default cleanup.
 */
#include "plugins/PluginOptionsTitle.h"

PluginOptionsTitle::~PluginOptionsTitle() = default;
