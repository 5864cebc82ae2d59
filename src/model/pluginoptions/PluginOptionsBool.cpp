#include "plugins/options/PluginOptionsBool.h"

PluginOptionsBool::~PluginOptionsBool() = default;
