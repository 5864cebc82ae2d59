#pragma once
// An RGB or RGBA colour option ("r,g,b" or "r,g,b,a").

#include "src/model/pluginoptions/PluginOptions.h"

class PluginOptionsColor : public PluginOptions {
public:
    ~PluginOptionsColor() override;
    rapidjson::Value& ToJson(rapidjson::Value& target,
                             rapidjson::Document::AllocatorType& allocator) const override;
    // "default" read as four integers preset to 0, 0, 0, 255, each taken to its low 8 bits;
    // `hasAlpha` when all four were given.
    void FromJson(const rapidjson::Value& object);

    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
    bool hasAlpha = false;
};
