/*
 * Defines the audio option's destructor out of line, with the default cleanup.
 */
#include "plugins/PluginOptionsAudio.h"

PluginOptionsAudio::~PluginOptionsAudio() = default;
