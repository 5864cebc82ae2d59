#include "plugins/options/PluginOptionsAudio.h"

PluginOptionsAudio::~PluginOptionsAudio() = default;
