#pragma once
// A text option whose value is the member "content".

#include "src/model/pluginoptions/PluginOptionsString.h"

class PluginOptionsTitle : public PluginOptionsString {
public:
    ~PluginOptionsTitle() override;
    const char* ValueMemberName() const override { return "content"; }
};
