#pragma once
// An option holding a list of numbers.

#include <cstdint>

#include "plugins/options/PluginOptionsArrayObj.h"

class PluginOptionsFArray : public PluginOptionsArrayObj<float> {
public:
    ~PluginOptionsFArray() override;
};
