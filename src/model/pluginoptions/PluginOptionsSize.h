#pragma once
// An option holding a size.

#include "plugins/options/PluginOptionsValues.h"

class PluginOptionsSize : public PluginOptionsValues<PluginSize> {
public:
    ~PluginOptionsSize() override;
};
