/*
 * The destructor is defined out of line; writing is inherited.
 */
#include "src/model/pluginoptions/PluginOptionsText.h"

PluginOptionsText::~PluginOptionsText() = default;
