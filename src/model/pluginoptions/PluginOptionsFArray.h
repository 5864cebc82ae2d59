#pragma once
// An option holding a list of numbers.

#include <cstdint>

#include "src/model/pluginoptions/PluginOptionsArrayObj.h"

class PluginOptionsFArray : public PluginOptionsArrayObj<float> {
public:
    ~PluginOptionsFArray() override;
};
