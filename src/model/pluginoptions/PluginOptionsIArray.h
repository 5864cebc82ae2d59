#pragma once
// An option holding a list of whole numbers.

#include <cstdint>

#include "plugins/options/PluginOptionsArrayObj.h"

class PluginOptionsIArray : public PluginOptionsArrayObj<int32_t> {
public:
    ~PluginOptionsIArray() override;
};
