/*
 * Builds setting declarations and tests values against them. A factory fills the fields of its own
 * kind and leaves the others at the struct's defaults, so those say nothing about the key. The
 * accepts functions decide whether a value passes unchanged; for numbers, the corrected functions
 * supply a storable replacement, while texts have none.
 */
#include "src/foundation/utils/SettingKey.h"

#include <algorithm>
#include <cmath>

SettingKey SettingKey::Bool(const char* name, bool fallback) {
    SettingKey key;
    key.name = name;
    key.kind = Kind::Bool;
    key.boolDefault = fallback;
    return key;
}

SettingKey SettingKey::Int(const char* name, int fallback, int minimum, int maximum,
                           std::initializer_list<int> alsoAllowed) {
    SettingKey key;
    key.name = name;
    key.kind = Kind::Int;
    key.intDefault = fallback;
    key.intMinimum = minimum;
    key.intMaximum = maximum;
    key.intAllowed = alsoAllowed;
    return key;
}

SettingKey SettingKey::IntOneOf(const char* name, int fallback, std::initializer_list<int> allowed) {
    // The full range here is a filler: intRanged must be switched off next, or acceptsInt would
    // take any int.
    SettingKey key = Int(name, fallback, INT_MIN, INT_MAX, allowed);
    key.intRanged = false;
    // correctedInt returns the default for unlisted values, so the default has to pass acceptsInt
    // itself.
    if (std::find(key.intAllowed.begin(), key.intAllowed.end(), fallback) == key.intAllowed.end())
        key.intAllowed.push_back(fallback);
    return key;
}

SettingKey SettingKey::Double(const char* name, double fallback, double minimum, double maximum) {
    SettingKey key;
    key.name = name;
    key.kind = Kind::Double;
    key.doubleDefault = fallback;
    key.doubleMinimum = minimum;
    key.doubleMaximum = maximum;
    return key;
}

SettingKey SettingKey::String(const char* name, std::string fallback, std::vector<std::string> allowed) {
    SettingKey key;
    key.name = name;
    key.kind = Kind::String;
    key.stringDefault = std::move(fallback);
    key.stringAllowed = std::move(allowed);
    return key;
}

SettingKey SettingKey::StringList(const char* name) {
    SettingKey key;
    key.name = name;
    key.kind = Kind::StringList;
    return key;
}

bool SettingKey::acceptsInt(int value) const {
    // Listed values win over the range: with 1 to 65535 plus -1, -1 passes and 0 fails.
    if (std::find(intAllowed.begin(), intAllowed.end(), value) != intAllowed.end()) return true;
    return intRanged && value >= intMinimum && value <= intMaximum;
}

bool SettingKey::acceptsDouble(double value) const {
    return std::isfinite(value) && value >= doubleMinimum && value <= doubleMaximum;
}

bool SettingKey::acceptsString(const std::string& value) const {
    return stringAllowed.empty() ||
           std::find(stringAllowed.begin(), stringAllowed.end(), value) != stringAllowed.end();
}

int SettingKey::correctedInt(long long value) const {
    // The int limits are tested before the cast, which could otherwise turn a huge value into an
    // accepted one.
    if (value >= INT_MIN && value <= INT_MAX && acceptsInt(static_cast<int>(value)))
        return static_cast<int>(value);
    if (!intRanged) return intDefault;
    // Clamps to the range, not to the nearest listed value: with 1 to 65535 plus -1, -5 becomes 1.
    return static_cast<int>(std::clamp<long long>(value, intMinimum, intMaximum));
}

double SettingKey::correctedDouble(double value) const {
    // std::clamp would hand NaN back, since its comparisons are false; infinities do clamp to a
    // bound.
    if (std::isnan(value)) return doubleDefault;
    return std::clamp(value, doubleMinimum, doubleMaximum);
}

const char* SettingKey::kindName(Kind kind) {
    switch (kind) {
        case Kind::Bool:
            return "boolean";
        case Kind::Int:
            return "integer";
        case Kind::Double:
            return "number";
        case Kind::String:
            return "text";
        case Kind::StringList:
            return "list of texts";
    }
    return "?";
}
