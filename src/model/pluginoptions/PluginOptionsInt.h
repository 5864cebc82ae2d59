#pragma once
// An option holding a whole number.

#include "plugins/options/PluginOptionsValues.h"

class PluginOptionsInt : public PluginOptionsValues<int32_t> {
public:
    ~PluginOptionsInt() override;
};
