/*
 * Defines the audio option's destructor out of line, without extra cleanup.
 */
#include "src/model/pluginoptions/PluginOptionsAudio.h"

PluginOptionsAudio::~PluginOptionsAudio() = default;
