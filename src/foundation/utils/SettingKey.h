#pragma once
// The declaration of one user setting: the top-level key config.json stores it under (stored
// files depend on the exact spelling), its kind, its default and what it may hold. Numbers keep
// to [minimum, maximum] (clamped) or to their listed values (anything else gives the default);
// texts may be limited to listed values. Declared once, in
// SettingsSchema; read and written through SettingsAccess.

#include <climits>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

struct SettingKey {
    enum class Kind { Bool, Int, Double, String, StringList };

    const char* name = "";
    Kind kind = Kind::Bool;

    bool boolDefault = false;

    int intDefault = 0;
    // Values outside [intMinimum, intMaximum] are clamped, unless they are listed in intAllowed.
    // Without a range (intRanged false) only the listed values are taken.
    bool intRanged = true;
    int intMinimum = INT_MIN;
    int intMaximum = INT_MAX;
    std::vector<int> intAllowed;

    double doubleDefault = 0.0;
    double doubleMinimum = std::numeric_limits<double>::lowest();
    double doubleMaximum = std::numeric_limits<double>::max();

    std::string stringDefault;
    // When not empty, the only texts taken.
    std::vector<std::string> stringAllowed;

    static SettingKey Bool(const char* name, bool fallback);
    static SettingKey Int(const char* name, int fallback, int minimum = INT_MIN, int maximum = INT_MAX,
                          std::initializer_list<int> alsoAllowed = {});
    // Only the listed values (and the default) are taken.
    static SettingKey IntOneOf(const char* name, int fallback, std::initializer_list<int> allowed);
    static SettingKey Double(const char* name, double fallback, double minimum, double maximum);
    static SettingKey String(const char* name, std::string fallback = std::string(),
                             std::vector<std::string> allowed = {});
    static SettingKey StringList(const char* name);

    // Whether a value of this key's kind may be stored as it is.
    bool acceptsInt(int value) const;
    bool acceptsDouble(double value) const;
    bool acceptsString(const std::string& value) const;
    // The nearest value that may be stored: clamped into the range, the default for an unlisted
    // value of a key without a range.
    int correctedInt(long long value) const;
    double correctedDouble(double value) const;

    static const char* kindName(Kind kind);
};
