/*
 * Holds the four values of an option in one type and writes them as JSON. The ValueToJson
 * overloads choose the form by type: numbers and booleans stay plain, while positions, sizes,
 * ranges, rectangles and times become one comma-separated text. Reading is done elsewhere, by
 * ReadValues in PluginResItemLoader.cpp.
 */
#pragma once
// An option with a default value, a maximum, a minimum and a step of one value type.

#include "src/model/pluginoptions/PluginHms.h"
#include "src/model/pluginoptions/PluginOptionMembers.h"
#include "src/model/pluginoptions/PluginOptions.h"
#include "src/model/pluginoptions/PluginPos.h"
#include "src/model/pluginoptions/PluginRange.h"
#include "src/model/pluginoptions/PluginRect.h"
#include "src/model/pluginoptions/PluginSize.h"

namespace optionjson {

inline rapidjson::Value ValueToJson(float value, rapidjson::Document::AllocatorType&) {
    return rapidjson::Value(static_cast<double>(value));
}
inline rapidjson::Value ValueToJson(int32_t value, rapidjson::Document::AllocatorType&) {
    return rapidjson::Value(value);
}
inline rapidjson::Value ValueToJson(bool value, rapidjson::Document::AllocatorType&) {
    return rapidjson::Value(value);
}
inline rapidjson::Value ValueToJson(const PluginPos& value, rapidjson::Document::AllocatorType& allocator) {
    return Text(FormatG({value.x, value.y}, 32), allocator);
}

inline rapidjson::Value ValueToJson(const PluginSize& value, rapidjson::Document::AllocatorType& allocator) {
    return Text(FormatG({value.width, value.height}, 32), allocator);
}
inline rapidjson::Value ValueToJson(const PluginRange& value, rapidjson::Document::AllocatorType& allocator) {
    return Text(FormatG({value.first, value.second}, 32), allocator);
}
inline rapidjson::Value ValueToJson(const PluginRect& value, rapidjson::Document::AllocatorType& allocator) {
    return Text(FormatG({value.v0, value.v1, value.v2, value.v3}, 48), allocator);
}
inline rapidjson::Value ValueToJson(const PluginHms& value, rapidjson::Document::AllocatorType& allocator) {
    // The parts are not zero-padded: 1 hour, 2 minutes and 3 seconds give "1,2,3".
    std::string text = std::to_string(value.hours) + "," + std::to_string(value.minutes) + "," +
                       std::to_string(value.seconds);
    // Three int32_t values can take 11 characters each, 35 with the commas, so extreme values are
    // cut to 31.
    if (text.size() > 31) text.resize(31);
    return Text(text, allocator);
}

}  // namespace optionjson

// A new value type needs a ValueToJson overload above this template, since the qualified call
// finds just the overloads declared before it.
template <typename T>
class PluginOptionsValues : public PluginOptions {
public:
    rapidjson::Value& ToJson(rapidjson::Value& target,
                             rapidjson::Document::AllocatorType& allocator) const override {
        PluginOptions::ToJson(target, allocator);
        target.AddMember("default", optionjson::ValueToJson(value, allocator), allocator);
        target.AddMember("min", optionjson::ValueToJson(min, allocator), allocator);
        target.AddMember("max", optionjson::ValueToJson(max, allocator), allocator);
        target.AddMember("step", optionjson::ValueToJson(step, allocator), allocator);
        return target;
    }

    // The braces zero the plain number types, so an option that has not been read writes zeros.
    T value{};
    T max{};
    T min{};
    T step{};
};
