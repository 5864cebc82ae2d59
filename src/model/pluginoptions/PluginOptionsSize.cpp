/*
 * The destructor is defined out of line; ToJson is inherited.
 */
#include "src/model/pluginoptions/PluginOptionsSize.h"

PluginOptionsSize::~PluginOptionsSize() = default;
