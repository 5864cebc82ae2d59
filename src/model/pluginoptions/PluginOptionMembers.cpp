/*
 * Reads option members from JSON and converts number lists to and from comma-separated text. The
 * member readers share one lookup that yields null for an absent member, which each turns into its
 * default. Both list readers run through ReadList, which handles commas and spaces and leaves the
 * number itself to a small parser passed in.
 */
#include "src/model/pluginoptions/PluginOptionMembers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "src/model/pluginitems/PluginItemLoader.h"
#include "src/foundation/utils/Logging.h"

namespace optionjson {

namespace {

// RapidJSON asserts when FindMember is called on anything but an object, so the kind is checked
// first. The pointer refers into `object` and lasts only as long as that member does.
const rapidjson::Value* Member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    auto member = object.FindMember(name);
    return member == object.MemberEnd() ? nullptr : &member->value;
}

// sscanf skips white space before a number and before a literal only when the format says so;
// "%f,%f" allows spaces before each number, none before the comma.
const char* SkipSpace(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
    return p;
}

// Reads numbers until `count` is reached, a comma is missing or a number fails to parse. "1, 2,x"
// with count 3 gives 1 and 2 and returns 2; "1 ,2" returns 1, as the space stands where the comma
// must be.
template <typename T, typename Parse>
int ReadList(const std::string& text, T* values, int count, Parse parse) {
    const char* p = text.data();
    const char* end = p + text.size();
    int read = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (p >= end || *p != ',') break;
            ++p;
        }
        p = SkipSpace(p, end);
        if (p < end && *p == '+') ++p;  // from_chars takes no plus sign; sscanf does
        const char* next = parse(p, end, values[i]);
        // The parsers write their output only on success, so this element and the later ones keep
        // the caller's presets.
        if (!next) break;
        p = next;
        ++read;
    }
    return read;
}

}  // namespace

// Copies the text into the allocator, so the JSON value does not depend on the string's lifetime;
// the explicit length keeps embedded null characters.
rapidjson::Value Text(const std::string& text, rapidjson::Document::AllocatorType& allocator) {
    return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

bool ReadBoolMember(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* value = Member(object, name);
    return value && value->IsTrue();
}

float ReadFloatMember(const rapidjson::Value& object, const char* name, float absent) {
    const rapidjson::Value* value = Member(object, name);
    if (!value || !value->IsNumber()) return absent;
    return static_cast<float>(value->GetDouble());
}

// A number written with a fraction, such as 2.0, is held as a double and fails IsInt, so it reads
// as `absent`, as does an integer beyond 32 bits.
int32_t ReadIntMember(const rapidjson::Value& object, const char* name, int32_t absent) {
    const rapidjson::Value* value = Member(object, name);
    if (!value || !value->IsInt()) return absent;
    return value->GetInt();
}

std::string ReadStringMember(const rapidjson::Value& object, const char* name, const std::string& absent) {
    const rapidjson::Value* value = Member(object, name);
    if (!value || !value->IsString()) return absent;
    return std::string(value->GetString(), value->GetStringLength());
}

int ReadDoubles(const std::string& text, double* values, int count) {
    return ReadList(text, values, count, [](const char* p, const char* end, double& out) -> const char* {
        double parsed = 0.0;
        auto result = std::from_chars(p, end, parsed, std::chars_format::general);
        if (result.ec == std::errc::invalid_argument) return nullptr;
        // The end pointer still lies past the number, so the list goes on: "1e999,2" gives 0 and
        // 2.
        if (result.ec == std::errc::result_out_of_range) parsed = 0.0;  // tiny or huge: keep it finite
        out = parsed;
        return result.ptr;
    });
}

int ReadInts(const std::string& text, int32_t* values, int count) {
    return ReadList(text, values, count, [](const char* p, const char* end, int32_t& out) -> const char* {
        // Parsing in 64 bits lets values just outside 32 bits be clamped by comparison: 3000000000
        // becomes 2147483647, and -3000000000 the minimum. Beyond 64 bits nothing is stored in
        // `parsed`, so the sign character picks the limit.
        long long parsed = 0;
        auto result = std::from_chars(p, end, parsed);
        if (result.ec == std::errc::invalid_argument) return nullptr;
        // Out of range: sscanf's "%d" leaves the result undefined; saturate instead.
        if (result.ec == std::errc::result_out_of_range || parsed > std::numeric_limits<int32_t>::max())
            parsed = (*p == '-') ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
        if (parsed < std::numeric_limits<int32_t>::min()) parsed = std::numeric_limits<int32_t>::min();
        out = static_cast<int32_t>(parsed);
        return result.ptr;
    });
}

// Six significant digits, trailing zeros dropped: 0.5 and 2 give "0.5,2", and 1234567 gives
// "1.23457e+06".
std::string FormatG(const std::vector<double>& values, size_t bufferSize) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ",";
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, values[i], std::chars_format::general, 6);
        text.append(buffer, result.ptr);
    }
    // One byte is set aside as for a terminating null: size 4 cuts "0.5,2" to "0.5". Size 0 means
    // no limit.
    if (bufferSize > 0 && text.size() > bufferSize - 1) text.resize(bufferSize - 1);
    return text;
}

// Absent and refused names both come back empty; only a refusal is logged.
std::string EntityImagePath(const std::string& name, const std::string& folder) {
    if (name.empty()) return {};
    if (!PluginItemLoader::IsPlainFileName(name)) {
        LOG_INFO("title image refused (not a plain file name): %s", name.c_str());
        return {};
    }
    return folder + "/entity/" + name;
}

}  // namespace optionjson
