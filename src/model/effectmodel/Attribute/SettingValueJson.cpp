/*
 * Holds the JSON helpers that the setting value types read and write with. A reader looks a member
 * up with Find, which gives null for a missing one, and passes it to a converter that throws
 * SerializationException on the wrong kind. ToIntegral returns false instead, and ParseMapKey
 * throws the standard conversion exceptions, so their callers have to handle failure differently.
 */
#include "src/model/effectmodel/Attribute/SettingValueJson.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "src/foundation/utils/SerializationException.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

[[noreturn]] void KindMismatch(const char* name, const char* kind, const char* function) {
    throw SerializationException(FormatString("member \"%s\" is not %s", name, kind), function, __FILE_NAME__,
                                 __LINE__);
}

}  // namespace

rapidjson::Value PairFToJson(const PairF& pair, rapidjson::Document& document) {
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("x", pair.x.value, document.GetAllocator());
    object.AddMember("y", pair.y.value, document.GetAllocator());
    return object;
}

PairF PairFFromJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return PairF();
    const rapidjson::Value* x = settingjson::Find(value, "x");
    const rapidjson::Value* y = settingjson::Find(value, "y");
    // One coordinate alone is not enough: {"x": 5} gives (0, 0), not (5, 0).
    if (x == nullptr || y == nullptr) return PairF();
    return PairF(settingjson::ToNumber(*x, "x", "PairFFromJson"),
                 settingjson::ToNumber(*y, "y", "PairFFromJson"));
}

namespace settingjson {

// `object` must already be known to be a JSON object, as FindMember asserts on other kinds. The
// result points into the caller's JSON tree and lasts only as long as it does.
const rapidjson::Value* Find(const rapidjson::Value& object, const char* name) {
    // FindMember walks the members in order, so a repeated name finds its first occurrence.
    const auto member = object.FindMember(name);
    return member == object.MemberEnd() ? nullptr : &member->value;
}

void RequireObject(const rapidjson::Value& value, const char* function) {
    if (!value.IsObject())
        throw SerializationException("value is not object", function, __FILE_NAME__, __LINE__);
}

int32_t ToInt(const rapidjson::Value& value, const char* name, const char* function) {
    // IsInt looks at how the number is stored, so 4.0 is refused, and so is 3000000000, which does
    // not fit 32 bits.
    if (!value.IsInt()) KindMismatch(name, "an integer", function);
    return value.GetInt();
}

double ToNumber(const rapidjson::Value& value, const char* name, const char* function) {
    if (!value.IsNumber()) KindMismatch(name, "a number", function);
    return value.GetDouble();
}

bool ToIntegral(const rapidjson::Value& value, int64_t& out) {
    // Integers are taken directly, because a detour through double would round values beyond 2^53.
    if (value.IsInt64()) {
        out = value.GetInt64();
        return true;
    }
    if (!value.IsDouble()) return false;  // also an unsigned number beyond the signed range
    const double number = value.GetDouble();
    // -2^63 is a double exactly; 2^63 is the first value past the range.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0 ||
        number >= 9223372036854775808.0) {
        return false;
    }
    // The checks must come before this cast: converting a NaN, an infinity or an out-of-range
    // double to an integer is undefined behaviour.
    out = static_cast<int64_t>(number);
    return true;
}

std::string ToString(const rapidjson::Value& value, const char* name, const char* function) {
    if (!value.IsString()) KindMismatch(name, "a string", function);
    // Passing the length keeps any null characters inside the string.
    return std::string(value.GetString(), value.GetStringLength());
}

void RequireArray(const rapidjson::Value& value, const char* name, const char* function) {
    if (!value.IsArray()) KindMismatch(name, "an array", function);
}

rapidjson::Value MakeString(const std::string& text, rapidjson::Document& document) {
    // The overload taking an allocator copies the characters, so `text` may be a temporary.
    return rapidjson::Value(text.data(), static_cast<rapidjson::SizeType>(text.size()),
                            document.GetAllocator());
}

int64_t ParseMapKey(const std::string& name) {
    const char* text = name.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so a stale ERANGE would make a good
    // key look out of range.
    errno = 0;
    const long long key = std::strtoll(text, &end, 10);
    if (end == text) throw std::invalid_argument("invalid stoll argument");
    if (errno == ERANGE) throw std::out_of_range("stoll argument out of range");
    return static_cast<int64_t>(key);
}

}  // namespace settingjson
