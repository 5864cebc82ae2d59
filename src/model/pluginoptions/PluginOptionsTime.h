#pragma once
// An option holding a time of hours, minutes and seconds.

#include "plugins/options/PluginOptionsValues.h"

class PluginOptionsTime : public PluginOptionsValues<PluginHms> {
public:
    ~PluginOptionsTime() override;
};
