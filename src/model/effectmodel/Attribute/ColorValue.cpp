/*
 * Does the arithmetic of 8-bit colours and their JSON form. Blending and adding work on each
 * channel separately through two local helpers that keep results within 0 to 255, while the alpha
 * flag is carried over from the first operand. ToJson and Unserialize use the same five keys.
 */
#include "src/model/effectmodel/Attribute/ColorValue.h"

#include <algorithm>

#include "src/model/effectmodel/Attribute/SettingValueJson.h"

namespace {

uint8_t Blend(uint8_t from, uint8_t to, float t) {
    // A factor outside 0 to 1 extrapolates before the clamp: 200 to 100 at 0.25 gives 175, at 3 it
    // gives -100 and so 0.
    const float v = (static_cast<float>(to) - static_cast<float>(from)) * t + static_cast<float>(from);
    // Written so that a NaN factor lands on 0 instead of an undefined conversion.
    if (!(v > 0.0f)) return 0;
    return static_cast<uint8_t>(std::min(v, 255.0f));
}

uint8_t AddSaturated(uint8_t x, uint8_t y) {
    // The operands are promoted to int, so 200 + 100 is 300 here and becomes 255 rather than
    // wrapping to 44.
    return static_cast<uint8_t>(std::min(x + y, 255));
}

}  // namespace

ColorValue::ColorValue(const ColorValue& from, const ColorValue& to, float t)
    : CustomSettingData(),
      r(Blend(from.r, to.r, t)),
      g(Blend(from.g, to.g, t)),
      b(Blend(from.b, to.b, t)),
      a(Blend(from.a, to.a, t)),
      ha(from.ha) {}

ColorValue::~ColorValue() = default;

ColorValue ColorValue::operator+(const ColorValue& other) const {
    return ColorValue(AddSaturated(r, other.r), AddSaturated(g, other.g), AddSaturated(b, other.b),
                      AddSaturated(a, other.a), ha);
}

rapidjson::Value ColorValue::ToJson(rapidjson::Document& document) const {
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("r", static_cast<int>(r), allocator);
    object.AddMember("g", static_cast<int>(g), allocator);
    object.AddMember("b", static_cast<int>(b), allocator);
    object.AddMember("a", static_cast<int>(a), allocator);
    object.AddMember("ha", ha, allocator);
    return object;
}

bool ColorValue::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "ColorValue::Unserialize";
    if (!value.IsObject()) return false;
    const rapidjson::Value* rm = settingjson::Find(value, "r");
    const rapidjson::Value* gm = settingjson::Find(value, "g");
    const rapidjson::Value* bm = settingjson::Find(value, "b");
    const rapidjson::Value* am = settingjson::Find(value, "a");
    const rapidjson::Value* ham = settingjson::Find(value, "ha");
    if (!rm || !gm || !bm || !am || !ham) return false;
    // All four conversions finish before the first assignment, so one that throws leaves the
    // colour as it was. The narrowing wraps instead of clamping: 300 becomes 44 and -1 becomes
    // 255.
    const auto nr = static_cast<uint8_t>(settingjson::ToInt(*rm, "r", kFunction));
    const auto ng = static_cast<uint8_t>(settingjson::ToInt(*gm, "g", kFunction));
    const auto nb = static_cast<uint8_t>(settingjson::ToInt(*bm, "b", kFunction));
    const auto na = static_cast<uint8_t>(settingjson::ToInt(*am, "a", kFunction));
    r = nr;
    g = ng;
    b = nb;
    a = na;
    ha = settingjson::ToBool(*ham);
    return true;
}
