#pragma once
// An option holding a time of hours, minutes and seconds.

#include "src/model/pluginoptions/PluginOptionsValues.h"

class PluginOptionsTime : public PluginOptionsValues<PluginHms> {
public:
    ~PluginOptionsTime() override;
};
