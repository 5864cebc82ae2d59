#pragma once
// A text option whose value is the member "text".

#include "src/model/pluginoptions/PluginOptionsString.h"

class PluginOptionsText : public PluginOptionsString {
public:
    ~PluginOptionsText() override;
    const char* ValueMemberName() const override { return "text"; }
};
