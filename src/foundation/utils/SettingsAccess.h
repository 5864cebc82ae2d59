#pragma once
// Typed, checked reads and writes of declared settings (SettingsSchema) on a settings store.
// Reads: a missing value gives the default, which the store records (saved with the next save); a
// number outside what the key takes gives the clamped value (or the default, for a key with listed
// values), and a value of another kind or a refused text gives the default. Such a value stays in
// the store as the user wrote it until a write replaces it, and is logged once per store. Writes:
// numbers are clamped, unlisted values and refused texts are not written (logged); a value of
// another kind already stored is replaced. Writes never save. Without a store, reads give the
// defaults and writes fail. A key read or written as the wrong kind is a fault of the caller:
// logged at ERROR, default or failure.
//
// `context` (optional) names the caller in the log line, which then reads "<context> fail:<value>".

#include <string>
#include <vector>

class CConfigurations;
struct SettingKey;

class SettingsAccess {
public:
    static bool GetBool(CConfigurations* store, const SettingKey& key);
    static int GetInt(CConfigurations* store, const SettingKey& key, const char* context = nullptr);
    static double GetDouble(CConfigurations* store, const SettingKey& key);
    static std::string GetString(CConfigurations* store, const SettingKey& key);
    // For keys whose default depends on the machine (folders): `fallback` replaces the declared one.
    static std::string GetString(CConfigurations* store, const SettingKey& key, const std::string& fallback);
    static std::vector<std::string> GetStrings(CConfigurations* store, const SettingKey& key);

    static bool SetBool(CConfigurations* store, const SettingKey& key, bool value);
    static bool SetInt(CConfigurations* store, const SettingKey& key, int value,
                       const char* context = nullptr);
    static bool SetDouble(CConfigurations* store, const SettingKey& key, double value);
    static bool SetString(CConfigurations* store, const SettingKey& key, const std::string& value);
    // Empty entries are left out.
    static bool SetStrings(CConfigurations* store, const SettingKey& key,
                           const std::vector<std::string>& value);
};
