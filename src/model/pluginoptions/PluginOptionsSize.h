#pragma once
// An option holding a size.

#include "src/model/pluginoptions/PluginOptionsValues.h"

class PluginOptionsSize : public PluginOptionsValues<PluginSize> {
public:
    ~PluginOptionsSize() override;
};
