/*
 * Blends, adds and stores gradient colour pairs by handing each end to ColorValue and treating the
 * rotation as a plain number. Blending and adding take the gradual flag from the first operand, so
 * swapping the operands can change the result. Reading goes through a scratch copy whose fields
 * are taken over only at the end.
 */
#include "src/model/effectmodel/Attribute/ColorValuePair.h"

#include "src/model/effectmodel/Attribute/SettingValueJson.h"

ColorValuePair::~ColorValuePair() = default;

ColorValuePair ColorValuePair::Interpolate(const ColorValuePair& from, const ColorValuePair& to, float t) {
    ColorValuePair result;
    result.changingGradual = from.changingGradual;
    // The rotation runs straight from one number to the other, with no wrap-around and no clamp:
    // 350 to 10 at 0.5 gives 180.
    result.rotate = from.rotate + (to.rotate - from.rotate) * ValueKey(t);
    result.start = ColorValue(from.start, to.start, t);
    result.end = ColorValue(from.end, to.end, t);
    return result;
}

ColorValuePair ColorValuePair::operator+(const ColorValuePair& other) const {
    ColorValuePair result;
    result.changingGradual = changingGradual;
    result.rotate = rotate + other.rotate;
    result.start = start + other.start;
    result.end = end + other.end;
    return result;
}

rapidjson::Value ColorValuePair::ToJson(rapidjson::Document& document) const {
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("changingGradual", changingGradual, allocator);
    object.AddMember("rotate", rotate.value, allocator);
    object.AddMember("start", start.ToJson(document), allocator);
    object.AddMember("end", end.ToJson(document), allocator);
    return object;
}

bool ColorValuePair::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "ColorValuePair::Unserialize";
    settingjson::RequireObject(value, kFunction);
    // Read into a copy so that a refused member leaves the pair as it was.
    ColorValuePair read(*this);
    if (const rapidjson::Value* m = settingjson::Find(value, "changingGradual")) {
        read.changingGradual = settingjson::ToBool(*m);
    }
    if (const rapidjson::Value* m = settingjson::Find(value, "rotate")) {
        read.rotate = settingjson::ToNumber(*m, "rotate", kFunction);
    }
    // A colour that reports failure is tolerated: its old value is still in the copy, and the call
    // as a whole still returns true.
    if (const rapidjson::Value* m = settingjson::Find(value, "start")) read.start.Unserialize(*m);
    if (const rapidjson::Value* m = settingjson::Find(value, "end")) read.end.Unserialize(*m);
    changingGradual = read.changingGradual;
    rotate = read.rotate;
    start = read.start;
    end = read.end;
    return true;
}
