#include "plugins/options/PluginOptionsText.h"

PluginOptionsText::~PluginOptionsText() = default;
