#pragma once
// An option naming an audio file of the item's folder.

#include "src/model/pluginoptions/PluginOptionsFile.h"

class PluginOptionsAudio : public PluginOptionsFile {
public:
    ~PluginOptionsAudio() override;
};
