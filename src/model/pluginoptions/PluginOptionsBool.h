#pragma once
// An option holding a switch.

#include "src/model/pluginoptions/PluginOptionsValues.h"

class PluginOptionsBool : public PluginOptionsValues<bool> {
public:
    ~PluginOptionsBool() override;
};
