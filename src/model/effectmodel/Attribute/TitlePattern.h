#pragma once
// A title fill that may also carry an image. Equal when the fills and the image paths are equal.

#include <string>

#include "src/model/effectmodel/Attribute/TitleColor.h"

class TitlePattern : public TitleColor {
public:
    TitlePattern() = default;
    TitlePattern(const TitlePattern&) = default;
    TitlePattern(TitlePattern&&) = default;
    TitlePattern& operator=(const TitlePattern&) = default;
    TitlePattern& operator=(TitlePattern&&) = default;
    ~TitlePattern() override;

    // The TitleColor members, then "image" when the image path is not empty.
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // The TitleColor reader, then "image"; a missing "image" clears the path.
    bool Unserialize(const rapidjson::Value& value) override;

    bool operator==(const TitlePattern& other) const {
        return TitleColor::operator==(other) && image == other.image;
    }
    bool operator<(const TitlePattern&) const { return false; }

    std::string image;
};

// The fill of a text preset with its image path.
TitlePattern MakeTitlePattern(const brevanti::TextPresetAttris& record);
