#pragma once
// The fill of a text title: colour, picture or gradient. Absent members read as their documented defaults
// (which may differ from the creation values).

#include <cstdint>
#include <string>

#include "src/model/pluginoptions/PluginOptions.h"

class PluginOptionsTitleColors : public PluginOptions {
public:
    ~PluginOptionsTitleColors() override;
    rapidjson::Value& ToJson(rapidjson::Value& target,
                             rapidjson::Document::AllocatorType& allocator) const override;
    void FromJson(const rapidjson::Value& object, const std::string& currentFolder);

    std::string color;
    std::string image;
    std::string gradient;
    int32_t ctype = 0;
    float angle = 0.0f;
    float expand = 0.0f;
    float offx = 0.0f;
    float offy = 0.0f;
    bool main = false;
};
