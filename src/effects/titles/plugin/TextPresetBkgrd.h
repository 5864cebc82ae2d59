#pragma once
// The plate of a text preset. Its image is stored as a bare file name beside the preset.

#include "src/effects/titles/TextBkgrd/TextBkgrdEffect.h"
#include "src/effects/titles/plugin/TextPresetObject.h"

class TextPresetBkgrd : public TextPresetObject {
public:
    TextPresetBkgrd();
    bool Read(const rapidjson::Value& json) override;
    void Write(rapidjson::Value& json, rapidjson::Document::AllocatorType& allocator) const override;

    TextPresetBkgrdValues values;
};
