#pragma once
// Small helpers for the setting value type tests: parse JSON text, write a value, round trip.

#include <gtest/gtest.h>

#include <string>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"
#include "src/foundation/utils/Serialization.h"

namespace valuetest {

inline rapidjson::Document Json(const std::string& text) {
    rapidjson::Document document;
    EXPECT_TRUE(ParseJson(text.c_str(), document)) << text;
    return document;
}

inline std::string Write(const CustomSettingData& value) {
    rapidjson::Document document;
    return JsonToString(value.ToJson(document));
}

// Writes `value`, reads the text into a default value of the same type and returns it.
template <typename T>
T RoundTrip(const T& value) {
    const std::string text = Write(value);
    T read;
    read.Unserialize(Json(text));
    return read;
}

}  // namespace valuetest
