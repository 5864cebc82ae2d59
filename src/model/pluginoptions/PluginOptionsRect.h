#pragma once
// An option holding a rectangle.

#include "plugins/options/PluginOptionsValues.h"

class PluginOptionsRect : public PluginOptionsValues<PluginRect> {
public:
    ~PluginOptionsRect() override;
};
