#pragma once
// An option holding one text, kept under the member `ValueMemberName` names.

#include "src/model/pluginoptions/PluginOptions.h"

class PluginOptionsString : public PluginOptions {
public:
    ~PluginOptionsString() override;
    rapidjson::Value& ToJson(rapidjson::Value& target,
                             rapidjson::Document::AllocatorType& allocator) const override;
    virtual const char* ValueMemberName() const = 0;

    std::string value;
};
