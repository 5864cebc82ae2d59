#pragma once
// An option holding a whole number.

#include "src/model/pluginoptions/PluginOptionsValues.h"

class PluginOptionsInt : public PluginOptionsValues<int32_t> {
public:
    ~PluginOptionsInt() override;
};
