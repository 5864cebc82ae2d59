#pragma once
// An option holding a range of two numbers.

#include "src/model/pluginoptions/PluginOptionsValues.h"

class PluginOptionsRange : public PluginOptionsValues<PluginRange> {
public:
    ~PluginOptionsRange() override;
};
