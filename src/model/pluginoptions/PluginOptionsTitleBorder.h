#pragma once
// The outline of a text title. Absent members read as their documented defaults (which may differ from the
// creation values).

#include <cstdint>
#include <string>

#include "src/model/pluginoptions/PluginOptions.h"

class PluginOptionsTitleBorder : public PluginOptions {
public:
    ~PluginOptionsTitleBorder() override;
    rapidjson::Value& ToJson(rapidjson::Value& target,
                             rapidjson::Document::AllocatorType& allocator) const override;
    void FromJson(const rapidjson::Value& object, const std::string& currentFolder);

    std::string color;
    int32_t size = 10;
    float offx = 0.0f;
    float offy = 0.0f;
    bool enable = true;
};
