#pragma once
// An option holding a range of two numbers.

#include "plugins/options/PluginOptionsValues.h"

class PluginOptionsRange : public PluginOptionsValues<PluginRange> {
public:
    ~PluginOptionsRange() override;
};
