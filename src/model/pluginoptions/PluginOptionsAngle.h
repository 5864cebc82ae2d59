#pragma once
// An option holding an angle (degrees).

#include "src/model/pluginoptions/PluginOptionsValues.h"

class PluginOptionsAngle : public PluginOptionsValues<float> {
public:
    ~PluginOptionsAngle() override;
};
