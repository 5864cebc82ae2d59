#pragma once
// An option holding an angle (degrees).

#include "plugins/options/PluginOptionsValues.h"

class PluginOptionsAngle : public PluginOptionsValues<float> {
public:
    ~PluginOptionsAngle() override;
};
