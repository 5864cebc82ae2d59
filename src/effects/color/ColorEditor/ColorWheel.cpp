/*
 * Compares, bounds, writes and reads a value of four wheels with six numbers each. One table of
 * member pointers drives all four operations, so they walk the same members in the same order.
 * Reading fills a copy that replaces the value only once it is complete, and bounding returns a
 * copy too, so neither can leave a half-changed wheel behind.
 */
#include "src/effects/color/ColorEditor/ColorWheel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/effectmodel/Attribute/SettingValueJson.h"

namespace {

// One table row: the JSON name prefix of a wheel and pointers to its six numbers. A wheel missing
// from the table would be neither compared, bounded nor stored.
struct WheelMembers {
    const char* prefix;
    int ColorWheel::*h;
    int ColorWheel::*s;
    int ColorWheel::*l;
    float ColorWheel::*r;
    float ColorWheel::*g;
    float ColorWheel::*b;
};

// The table is built on the first call, so it does not depend on the order in which static objects
// of different files are initialised.
const std::array<WheelMembers, 4>& Wheels() {
    static const std::array<WheelMembers, 4> wheels{{
        {"Shadows", &ColorWheel::ShadowsH, &ColorWheel::ShadowsS, &ColorWheel::ShadowsL,
         &ColorWheel::ShadowsR, &ColorWheel::ShadowsG, &ColorWheel::ShadowsB},
        {"Halftone", &ColorWheel::HalftoneH, &ColorWheel::HalftoneS, &ColorWheel::HalftoneL,
         &ColorWheel::HalftoneR, &ColorWheel::HalftoneG, &ColorWheel::HalftoneB},
        {"Highlights", &ColorWheel::HighlightsH, &ColorWheel::HighlightsS, &ColorWheel::HighlightsL,
         &ColorWheel::HighlightsR, &ColorWheel::HighlightsG, &ColorWheel::HighlightsB},
        {"Shift", &ColorWheel::ShiftH, &ColorWheel::ShiftS, &ColorWheel::ShiftL, &ColorWheel::ShiftR,
         &ColorWheel::ShiftG, &ColorWheel::ShiftB},
    }};
    return wheels;
}

}  // namespace

ColorWheel::~ColorWheel() = default;

bool ColorWheel::operator==(const ColorWheel& other) const {
    for (const WheelMembers& w : Wheels()) {
        if (this->*w.h != other.*w.h || this->*w.s != other.*w.s || this->*w.l != other.*w.l) return false;
        // Exact on purpose: a NaN gain is never equal, not even to itself.
        if (!(this->*w.r == other.*w.r) || !(this->*w.g == other.*w.g) || !(this->*w.b == other.*w.b))
            return false;
    }
    return true;
}

ColorWheel ColorWheel::Bounded() const {
    // The stored gains stay as they were set; ToJson writes those, not the bounded ones.
    ColorWheel bounded(*this);
    for (const WheelMembers& w : Wheels()) {
        for (float ColorWheel::*gain : {w.r, w.g, w.b}) {
            const float value = bounded.*gain;
            // NaN is tested first because std::clamp would hand it back unchanged. A gain of 1.7
            // becomes 1 and one of -3 becomes -1.
            bounded.*gain = std::isnan(value) ? 0.0f : std::clamp(value, -kMaxGain, kMaxGain);
        }
    }
    return bounded;
}

rapidjson::Value ColorWheel::ToJson(rapidjson::Document& document) const {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    for (const WheelMembers& w : Wheels()) {
        const std::string prefix = w.prefix;
        // The member name is prefix plus letter, so "Shadows" and "H" give "ShadowsH", the same
        // way Unserialize composes the names it looks up.
        const auto add = [&](const char* letter, rapidjson::Value number) {
            object.AddMember(settingjson::MakeString(prefix + letter, document), number, allocator);
        };
        add("H", rapidjson::Value(this->*w.h));
        add("S", rapidjson::Value(this->*w.s));
        add("L", rapidjson::Value(this->*w.l));
        // A double holds every float exactly, so narrowing it again in Unserialize restores the
        // same gain.
        add("R", rapidjson::Value(static_cast<double>(this->*w.r)));
        add("G", rapidjson::Value(static_cast<double>(this->*w.g)));
        add("B", rapidjson::Value(static_cast<double>(this->*w.b)));
    }
    return object;
}

bool ColorWheel::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    ColorWheel read(*this);
    for (const WheelMembers& w : Wheels()) {
        const std::string prefix = w.prefix;
        const auto integer = [&](const char* letter, int& out) {
            const rapidjson::Value* member = settingjson::Find(value, (prefix + letter).c_str());
            // IsInt is strict: a hue stored as 50.0 is a double to RapidJSON and makes the whole
            // object fail.
            if (!member || !member->IsInt()) return false;
            out = member->GetInt();
            return true;
        };
        const auto number = [&](const char* letter, float& out) {
            const rapidjson::Value* member = settingjson::Find(value, (prefix + letter).c_str());
            // Integers count as numbers here, so a gain written as plain 0 is accepted.
            if (!member || !member->IsNumber()) return false;
            out = static_cast<float>(member->GetDouble());
            return true;
        };
        if (!integer("H", read.*w.h) || !integer("S", read.*w.s) || !integer("L", read.*w.l) ||
            !number("R", read.*w.r) || !number("G", read.*w.g) || !number("B", read.*w.b))
            return false;
    }
    *this = read;
    return true;
}

// Explicit instantiation emits the setting templates' code for this type here, where both the
// templates and the class are fully defined.
template class EffectSetting<ColorWheel>;
template class SimpleDynamicSetting<ColorWheel>;
