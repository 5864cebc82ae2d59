/*
 * The destructor is defined out of line; writing is inherited.
 */
#include "src/model/pluginoptions/PluginOptionsTitle.h"

PluginOptionsTitle::~PluginOptionsTitle() = default;
