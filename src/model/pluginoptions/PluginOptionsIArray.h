#pragma once
// An option holding a list of whole numbers.

#include <cstdint>

#include "src/model/pluginoptions/PluginOptionsArrayObj.h"

class PluginOptionsIArray : public PluginOptionsArrayObj<int32_t> {
public:
    ~PluginOptionsIArray() override;
};
