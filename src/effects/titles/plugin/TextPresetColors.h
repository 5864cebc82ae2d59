#pragma once
// The fill of a text preset's characters (base colours, direction, alignment) or of one extra
// colour layer; written with "ID" 1.

#include "src/base/text/TextPresetAttris.h"
#include "src/effects/titles/plugin/TextPresetObject.h"

class TextPresetColors : public TextPresetObject {
public:
    bool Read(const rapidjson::Value& json) override;
    void Write(rapidjson::Value& json, rapidjson::Document::AllocatorType& allocator) const override;

    brevanti::TextPresetAttris attris;
};
