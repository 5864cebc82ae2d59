#pragma once
// Two colours and a rotation for a colour gradient. When `changingGradual` is false users take
// `start` for both ends. Has no ordering: it is never less than another pair.

#include "src/model/effectmodel/Attribute/ColorValue.h"
#include "src/model/effectmodel/Attribute/CustomSettingData.h"
#include "src/foundation/utils/ValueKey.h"

class ColorValuePair : public CustomSettingData {
public:
    ColorValuePair() = default;
    ColorValuePair(const ColorValuePair&) = default;
    ColorValuePair(ColorValuePair&&) = default;
    ColorValuePair& operator=(const ColorValuePair&) = default;
    ColorValuePair& operator=(ColorValuePair&&) = default;
    ~ColorValuePair() override;

    // The pair at t between `from` and `to`: `changingGradual` from `from`, the rotation and both
    // colours interpolated.
    static ColorValuePair Interpolate(const ColorValuePair& from, const ColorValuePair& to, float t);

    // {"changingGradual": bool, "rotate": number, "start": colour, "end": colour}
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Each key optional; a missing key leaves its field unchanged, an incomplete colour object
    // leaves that colour unchanged.
    bool Unserialize(const rapidjson::Value& value) override;

    bool operator==(const ColorValuePair& other) const {
        return changingGradual == other.changingGradual && rotate == other.rotate && start == other.start &&
               end == other.end;
    }
    bool operator<(const ColorValuePair&) const { return false; }
    ColorValuePair operator+(const ColorValuePair& other) const;

    bool changingGradual = false;
    ValueKey rotate;
    ColorValue start;
    ColorValue end;
};
