#pragma once
// The layout of a text title: direction, alignment, spacing, scale, angle and position codes. Absent members
// read as their documented defaults (which may differ from the creation values).

#include <cstdint>
#include <string>

#include "src/model/pluginoptions/PluginOptions.h"

class PluginOptionsTitleAttr : public PluginOptions {
public:
    ~PluginOptionsTitleAttr() override;
    rapidjson::Value& ToJson(rapidjson::Value& target,
                             rapidjson::Document::AllocatorType& allocator) const override;
    void FromJson(const rapidjson::Value& object, const std::string& currentFolder);

    int32_t dir = 0;
    int32_t align = 0;
    int32_t cs = 0;
    int32_t ls = 0;
    float scalex = 1.0f;
    float scaley = 1.0f;
    float angle = 0.0f;
    float posx = 0.5f;
    float posy = 0.5f;
    bool force = false;
    bool ismask = false;
};
