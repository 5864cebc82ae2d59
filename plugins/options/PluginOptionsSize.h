#pragma once
// An option holding a size.

#include "plugins/PluginOptionsValues.h"

class PluginOptionsSize : public PluginOptionsValues<PluginSize> {
public:
    ~PluginOptionsSize() override;
};
