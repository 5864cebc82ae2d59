#pragma once
// An option holding a rectangle.

#include "src/model/pluginoptions/PluginOptionsValues.h"

class PluginOptionsRect : public PluginOptionsValues<PluginRect> {
public:
    ~PluginOptionsRect() override;
};
