/*
 * The destructor is defined out of line; ToJson is inherited.
 */
#include "src/model/pluginoptions/PluginOptionsRect.h"

PluginOptionsRect::~PluginOptionsRect() = default;
