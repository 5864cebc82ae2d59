#pragma once
// An option holding a position ("x,y").

#include "src/model/pluginoptions/PluginOptionsValues.h"

class PluginOptionsPos : public PluginOptionsValues<PluginPos> {
public:
    ~PluginOptionsPos() override;
};
