#pragma once
// An option holding a number; `subtype` 0 "float" or 1 "valuekey".

#include "src/model/pluginoptions/PluginOptionsValues.h"

class PluginOptionsFloat : public PluginOptionsValues<float> {
public:
    ~PluginOptionsFloat() override;
    rapidjson::Value& ToJson(rapidjson::Value& target,
                             rapidjson::Document::AllocatorType& allocator) const override;
    // "subtype": a text equal to "float" or "valuekey" ignoring case; anything else leaves 0.
    void FromJson(const rapidjson::Value& object);

    int32_t subtype = 0;
};
