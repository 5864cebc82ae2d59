#pragma once
// One border of a text preset; written with "ID" 2.

#include "src/effects/titles/TextBorder/TextBorderEffect.h"
#include "src/effects/titles/plugin/TextPresetObject.h"

class TextPresetBorder : public TextPresetObject {
public:
    bool Read(const rapidjson::Value& json) override;
    void Write(rapidjson::Value& json, rapidjson::Document::AllocatorType& allocator) const override;

    TextPresetBorderValues values;
};
