/*
 * Defines the text option's destructor out of line, with the default cleanup.
 */
#include "plugins/PluginOptionsText.h"

PluginOptionsText::~PluginOptionsText() = default;
