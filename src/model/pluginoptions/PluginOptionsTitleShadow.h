#pragma once
// The shadow of a text title. Absent members read as their documented defaults (which may differ from the
// creation values).

#include <cstdint>
#include <string>

#include "src/model/pluginoptions/PluginOptions.h"

class PluginOptionsTitleShadow : public PluginOptions {
public:
    ~PluginOptionsTitleShadow() override;
    rapidjson::Value& ToJson(rapidjson::Value& target,
                             rapidjson::Document::AllocatorType& allocator) const override;
    void FromJson(const rapidjson::Value& object, const std::string& currentFolder);

    std::string color;
    float expand = 0.0f;
    float blur = 0.0f;
    float offx = 0.0f;
    float offy = 0.0f;
    int32_t stype = 0;
    bool enable = true;
};
