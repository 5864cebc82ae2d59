#pragma once
// An option holding a switch.

#include "plugins/options/PluginOptionsValues.h"

class PluginOptionsBool : public PluginOptionsValues<bool> {
public:
    ~PluginOptionsBool() override;
};
