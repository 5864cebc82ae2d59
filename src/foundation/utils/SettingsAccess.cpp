/*
 * Moves setting values between callers and a store, checking them against their declaration on the
 * way. A read confirms the key's kind, peeks at what the store holds, then returns it, returns a
 * replacement with a log line, or lets the store's own getter deal with a missing value. A write
 * confirms the kind, corrects or refuses the value, and hands a setter to Write. No state is kept
 * here; the store remembers which bad values were reported.
 */
#include "src/foundation/utils/SettingsAccess.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SettingKey.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

using Kind = SettingKey::Kind;
using Stored = CConfigurations::Stored;

// Callers test this before the store pointer, so a wrong kind is logged even without a store.
// Going on would check values against limits the key's factory never set.
bool RightKind(const SettingKey& key, Kind wanted) {
    if (key.kind == wanted) return true;
    LOG_ERROR("setting %s is declared as %s, used as %s", key.name, SettingKey::kindName(key.kind),
              SettingKey::kindName(wanted));
    return false;
}

// The article is part of the text, as it lands inside ReportRead's sentence, as in "holds a
// boolean, which it does not take".
const char* StoredKindName(Stored::Kind kind) {
    switch (kind) {
        case Stored::Kind::Missing:
            return "nothing";
        case Stored::Kind::Bool:
            return "a boolean";
        case Stored::Kind::Int:
            return "an integer";
        case Stored::Kind::Number:
            return "a number";
        case Stored::Kind::String:
            return "a text";
        case Stored::Kind::StringList:
            return "a list of texts";
        case Stored::Kind::Other:
            break;
    }
    return "another kind of value";
}

std::string NumberText(double value) {
    // Below 1e15 a whole double is exact and fits long long, so 60 prints as "60". Others get 17
    // significant digits, enough to tell any two doubles apart: 0.2 prints as 0.20000000000000001.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    return FormatString("%.17g", value);
}

// One WARN line per store and bad value: the value stays until a write replaces it.
void ReportRead(CConfigurations& store, const SettingKey& key, const char* context, const std::string& stored,
                const std::string& used) {
    // Name and bad value are looked up together, so repeated reads of one bad value log once, but
    // a different bad value gets its own line.
    if (!store.FirstReport(std::string(key.name) + '\n' + stored)) return;
    if (context)
        LOG_WARN("%s fail:%s", context, stored.c_str());
    else
        LOG_WARN("setting %s holds %s, which it does not take; %s is used", key.name, stored.c_str(),
                 used.c_str());
}

void ReportWrite(const SettingKey& key, const char* context, const std::string& given, const char* outcome) {
    if (context)
        LOG_WARN("%s fail:%s", context, given.c_str());
    else
        LOG_WARN("setting %s does not take %s; %s", key.name, given.c_str(), outcome);
}

// A value of another kind already stored is replaced.
bool Write(CConfigurations& store, const SettingKey& key, const std::function<bool()>& set) {
    int tries = 0;
    // Overwrite returns just success or failure, so the wrapper counts how often it ran the
    // setter.
    const auto counted = [&] {
        ++tries;
        return set();
    };
    if (store.Overwrite(key.name, counted)) return true;
    // A second try came after removing a value of another kind: the setting is gone now.
    if (tries > 1) LOG_WARN("setting %s could not be written", key.name);
    return false;
}

}  // namespace

bool SettingsAccess::GetBool(CConfigurations* store, const SettingKey& key) {
    if (!RightKind(key, Kind::Bool) || !store) return key.boolDefault;
    const Stored stored = store->Peek(key.name);
    if (stored.kind == Stored::Kind::Bool) return stored.boolean;
    // The store's getter is called here for a missing value alone: it records the default, which
    // must not replace a bad value the user wrote.
    if (stored.kind == Stored::Kind::Missing) return store->GetBool(key.name, key.boolDefault);
    ReportRead(*store, key, nullptr, StoredKindName(stored.kind), key.boolDefault ? "true" : "false");
    return key.boolDefault;
}

// Works from any stored whole number, then corrects it to what the key takes. For a range of 60 to
// 140, 200 gives 140, while 60.5 or a text gives the default.
int SettingsAccess::GetInt(CConfigurations* store, const SettingKey& key, const char* context) {
    if (!RightKind(key, Kind::Int) || !store) return key.intDefault;
    const Stored stored = store->Peek(key.name);
    if (stored.kind == Stored::Kind::Missing) return store->GetInt(key.name, key.intDefault);
    const bool whole = (stored.kind == Stored::Kind::Int || stored.kind == Stored::Kind::Number) &&
                       std::isfinite(stored.number) && stored.number == std::trunc(stored.number);
    if (!whole) {
        const std::string text =
            stored.kind == Stored::Kind::Number ? NumberText(stored.number) : StoredKindName(stored.kind);
        ReportRead(*store, key, context, text, std::to_string(key.intDefault));
        return key.intDefault;
    }
    // Beyond the range of long long is beyond every key's range.
    const double bounded = std::clamp(stored.number, -9.0e18, 9.0e18);
    // Casting a double beyond the range of long long is undefined behaviour, hence the bounded
    // value. correctedInt then brings 9.0e18 down to the key's maximum, or to the default for a
    // key without a range.
    const long long value = static_cast<long long>(bounded);
    const int corrected = key.correctedInt(value);
    // A whole value held as Number is returned unchanged if the key takes it, but still reported
    // because its kind is not Int.
    if (corrected != value || stored.kind != Stored::Kind::Int)
        ReportRead(*store, key, context, NumberText(stored.number), std::to_string(corrected));
    return corrected;
}

double SettingsAccess::GetDouble(CConfigurations* store, const SettingKey& key) {
    if (!RightKind(key, Kind::Double) || !store) return key.doubleDefault;
    const Stored stored = store->Peek(key.name);
    if (stored.kind == Stored::Kind::Number) {
        const double corrected = key.correctedDouble(stored.number);
        // NaN compares unequal to everything, so it is reported here too, with the default as the
        // value used.
        if (corrected != stored.number)
            ReportRead(*store, key, nullptr, NumberText(stored.number), NumberText(corrected));
        return corrected;
    }
    if (stored.kind != Stored::Kind::Missing && stored.kind != Stored::Kind::Int)
        ReportRead(*store, key, nullptr, StoredKindName(stored.kind), NumberText(key.doubleDefault));
    // Missing, or a whole number: the store records the default in its place, as it always has.
    return store->GetDouble(key.name, key.doubleDefault);
}

std::string SettingsAccess::GetString(CConfigurations* store, const SettingKey& key) {
    return GetString(store, key, key.stringDefault);
}

std::string SettingsAccess::GetString(CConfigurations* store, const SettingKey& key,
                                      const std::string& fallback) {
    // The fallback is returned without a check against stringAllowed, so a caller with a limited
    // key must pass a text that key takes.
    if (!RightKind(key, Kind::String) || !store) return fallback;
    const Stored stored = store->Peek(key.name);
    if (stored.kind == Stored::Kind::Missing) return store->GetString(key.name, fallback);
    if (stored.kind == Stored::Kind::String) {
        // There is no nearest text: one that matches no listed value exactly, spaces and case
        // included, gives the fallback.
        if (key.acceptsString(stored.text)) return stored.text;
        ReportRead(*store, key, nullptr, '"' + stored.text + '"', '"' + fallback + '"');
        return fallback;
    }
    ReportRead(*store, key, nullptr, StoredKindName(stored.kind), '"' + fallback + '"');
    return fallback;
}

std::vector<std::string> SettingsAccess::GetStrings(CConfigurations* store, const SettingKey& key) {
    if (!RightKind(key, Kind::StringList) || !store) return {};
    const Stored stored = store->Peek(key.name);
    if (stored.kind == Stored::Kind::StringList) return stored.list;
    // A missing list stays missing: an empty list is no value worth recording.
    if (stored.kind != Stored::Kind::Missing)
        ReportRead(*store, key, nullptr, StoredKindName(stored.kind), "an empty list");
    return {};
}

bool SettingsAccess::SetBool(CConfigurations* store, const SettingKey& key, bool value) {
    if (!RightKind(key, Kind::Bool) || !store) return false;
    return Write(*store, key, [&] { return store->SetBool(key.name, value); });
}

bool SettingsAccess::SetInt(CConfigurations* store, const SettingKey& key, int value, const char* context) {
    if (!RightKind(key, Kind::Int) || !store) return false;
    if (!key.acceptsInt(value)) {
        // A key without a range refuses: for the values 0 to 4, a 9 leaves the store untouched.
        // With a range of 1 to 100, 150 is replaced by 100 and written.
        if (!key.intRanged) {
            ReportWrite(key, context, std::to_string(value), "nothing written");
            return false;
        }
        const int corrected = key.correctedInt(value);
        ReportWrite(key, context, std::to_string(value), ("wrote " + std::to_string(corrected)).c_str());
        value = corrected;
    }
    return Write(*store, key, [&] { return store->SetInt(key.name, value); });
}

bool SettingsAccess::SetDouble(CConfigurations* store, const SettingKey& key, double value) {
    if (!RightKind(key, Kind::Double) || !store) return false;
    // Has to come before the correction, which would turn NaN into the default and write that over
    // the stored value. Infinity is let through and clamped: for 0 to 1, it is written as 1.
    if (std::isnan(value)) {
        ReportWrite(key, nullptr, "NaN", "nothing written");
        return false;
    }
    if (!key.acceptsDouble(value)) {
        const double corrected = key.correctedDouble(value);
        ReportWrite(key, nullptr, NumberText(value), ("wrote " + NumberText(corrected)).c_str());
        value = corrected;
    }
    return Write(*store, key, [&] { return store->SetDouble(key.name, value); });
}

bool SettingsAccess::SetString(CConfigurations* store, const SettingKey& key, const std::string& value) {
    if (!RightKind(key, Kind::String) || !store) return false;
    if (!key.acceptsString(value)) {
        ReportWrite(key, nullptr, '"' + value + '"', "nothing written");
        return false;
    }
    return Write(*store, key, [&] { return store->SetString(key.name, value); });
}

bool SettingsAccess::SetStrings(CConfigurations* store, const SettingKey& key,
                                const std::vector<std::string>& value) {
    if (!RightKind(key, Kind::StringList) || !store) return false;
    // Order and duplicates are kept. If nothing is left after filtering, an empty list is still
    // written.
    std::vector<std::string> kept;
    for (const std::string& entry : value)
        if (!entry.empty()) kept.push_back(entry);
    return Write(*store, key, [&] { return store->SetStringList(key.name, kept); });
}
