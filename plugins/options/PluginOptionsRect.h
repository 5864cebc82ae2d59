#pragma once
// An option holding a rectangle.

#include "plugins/PluginOptionsValues.h"

class PluginOptionsRect : public PluginOptionsValues<PluginRect> {
public:
    ~PluginOptionsRect() override;
};
