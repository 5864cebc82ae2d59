#include "plugins/options/PluginOptionsTitle.h"

PluginOptionsTitle::~PluginOptionsTitle() = default;
