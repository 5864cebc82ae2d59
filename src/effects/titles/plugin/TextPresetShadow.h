#pragma once
// One shadow of a text preset; written with its type under "type" and "ID" 3. Reading takes
// "type", or "stype" as older presets name it.

#include "src/effects/titles/TextShadow/TextShadowEffect.h"
#include "src/effects/titles/plugin/TextPresetObject.h"

class TextPresetShadow : public TextPresetObject {
public:
    bool Read(const rapidjson::Value& json) override;
    void Write(rapidjson::Value& json, rapidjson::Document::AllocatorType& allocator) const override;

    TextPresetShadowValues values;
};
