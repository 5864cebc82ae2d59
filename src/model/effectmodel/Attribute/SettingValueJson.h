#pragma once
// JSON of PairF values, and the checked member readers every setting value type reads with: a
// member of the wrong JSON kind is refused with a SerializationException naming the member.

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "src/foundation/utils/PairF.h"

// {"x": number, "y": number}; tolerances are not written.
rapidjson::Value PairFToJson(const PairF& pair, rapidjson::Document& document);
// The pair of an object holding both "x" and "y" (any JSON numbers), tolerance 1e-9; (0, 0) for
// anything else. A coordinate that is not a number throws SerializationException.
PairF PairFFromJson(const rapidjson::Value& value);

namespace settingjson {

// The first member named `name` (exact, case-sensitive), or null.
const rapidjson::Value* Find(const rapidjson::Value& object, const char* name);
// Throws SerializationException("value is not object") unless `value` is an object.
void RequireObject(const rapidjson::Value& value, const char* function);
// True only for the JSON literal true; every other value reads as false.
inline bool ToBool(const rapidjson::Value& value) {
    return value.IsTrue();
}
// The member as a signed 32-bit integer; any other kind throws.
int32_t ToInt(const rapidjson::Value& value, const char* name, const char* function);
// Any JSON number as a double; any other kind throws.
double ToNumber(const rapidjson::Value& value, const char* name, const char* function);
// A JSON number whose value is a whole number within signed 64 bits, however it is written (4 or
// 4.0), into `out`; false for anything else (a fraction, beyond 64 bits, another kind).
bool ToIntegral(const rapidjson::Value& value, int64_t& out);
std::string ToString(const rapidjson::Value& value, const char* name, const char* function);
void RequireArray(const rapidjson::Value& value, const char* name, const char* function);

rapidjson::Value MakeString(const std::string& text, rapidjson::Document& document);

}  // namespace settingjson

namespace settingjson {

// A map key from a member name by the standard string-to-long-long rule (leading white space,
// optional sign, decimal digits; anything after them ignored). No digits throw
// std::invalid_argument("invalid stoll argument"), a number beyond 64 bits
// std::out_of_range("stoll argument out of range").
int64_t ParseMapKey(const std::string& name);

}  // namespace settingjson
