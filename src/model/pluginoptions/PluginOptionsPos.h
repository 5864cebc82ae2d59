#pragma once
// An option holding a position ("x,y").

#include "plugins/options/PluginOptionsValues.h"

class PluginOptionsPos : public PluginOptionsValues<PluginPos> {
public:
    ~PluginOptionsPos() override;
};
