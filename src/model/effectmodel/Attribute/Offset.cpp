/*
 * Converts between Cartesian and polar form, and moves the polar pair to and from JSON.
 */
#include "src/model/effectmodel/Attribute/Offset.h"

#include <algorithm>
#include <cmath>

#include "src/model/effectmodel/Attribute/SettingValueJson.h"

Offset::Offset(float x, float y) {
    // The limit applies to the squared length: (0.01, 0) gives 0.0001 and stays at distance 0,
    // angle 0, while (0.02, 0) gives 0.0004 and is kept.
    const float s = x * x + y * y;
    if (static_cast<double>(s) < 0.0002) return;
    dist = std::sqrt(s);
    // atan2 keeps the sign of y, so ToPoint gives the point back.
    angle = std::atan2(y, x) * 57.29578f;
}

Offset::~Offset() = default;

PairF Offset::ToPoint() const {
    // Degrees go back to radians here; distance 2 at 90 degrees gives about (0, 2).
    const float radians = angle * 0.017453292f;
    return PairF(ValueKey(std::cos(radians) * dist), ValueKey(std::sin(radians) * dist));
}

rapidjson::Value Offset::ToJson(rapidjson::Document& document) const {
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("dist", static_cast<double>(dist), document.GetAllocator());
    object.AddMember("angle", static_cast<double>(angle), document.GetAllocator());
    return object;
}

bool Offset::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "Offset::Unserialize";
    settingjson::RequireObject(value, kFunction);
    const rapidjson::Value* d = settingjson::Find(value, "dist");
    const rapidjson::Value* a = settingjson::Find(value, "angle");
    // Both numbers are read before either field is assigned, so a bad "angle" cannot leave a new
    // distance behind.
    const double newDist = d ? settingjson::ToNumber(*d, "dist", kFunction) : 0.0;
    const double newAngle = a ? settingjson::ToNumber(*a, "angle", kFunction) : 0.0;
    dist = static_cast<float>(newDist);
    angle = static_cast<float>(newAngle);
    return true;
}
