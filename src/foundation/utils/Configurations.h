#pragma once
// The process-wide settings store: typed values under "/"-separated key paths ("a/b" is member b
// of object a), kept in one document and written to one file. A getter that finds no usable value
// returns the caller's default and records it, so the next save lists every setting asked for.
// Setters never save; the caller does. A setter that changes a stored value tells the store's
// listeners (after the change, outside the store's lock); recording a getter's default does not.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "src/foundation/utils/SettingsSubscription.h"

class SettingsListeners;

class CConfigurations {
public:
    // What a key holds, as it is, for readers that check values themselves.
    struct Stored {
        enum class Kind { Missing, Bool, Int, Number, String, StringList, Other };
        Kind kind = Kind::Missing;
        bool boolean = false;
        double number = 0.0;  // Int and Number (an Int is a whole number that fits 32 bits)
        std::string text;
        std::vector<std::string> list;  // an array of texts only; an empty array too
    };

    CConfigurations();
    virtual ~CConfigurations();

    virtual bool Load(const std::string& filePath) = 0;
    virtual bool Save() = 0;
    virtual bool SetInt(const std::string& key, int32_t value) = 0;
    virtual bool SetString(const std::string& key, const std::string& value) = 0;
    virtual bool SetStringList(const std::string& key, const std::vector<std::string>& values) = 0;
    virtual bool SetDouble(const std::string& key, double value) = 0;
    virtual bool SetBool(const std::string& key, bool value) = 0;
    virtual int32_t GetInt(const std::string& key, int32_t defaultValue) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
    // In: the default list; out: the stored strings appended. True when stored strings were found
    // or the default was recorded.
    virtual bool GetStringList(const std::string& key, std::vector<std::string>& values) = 0;
    virtual double GetDouble(const std::string& key, double defaultValue) = 0;
    virtual bool GetBool(const std::string& key, bool defaultValue) = 0;
    // Removes the root member named by the whole key (not split at "/").
    virtual bool Remove(const std::string& key) = 0;
    virtual bool Contains(const std::string& key) = 0;
    virtual Stored Peek(const std::string& key) = 0;

    // Runs `set`, a setter writing `key`; when it fails because the key holds a value of another
    // kind (which setters never replace), removes that value and runs `set` once more.
    bool Overwrite(const std::string& key, const std::function<bool()>& set);

    // The listener is told the key of every value a setter changes until the subscription ends.
    SettingsSubscription Subscribe(std::function<void(const std::string& key)> listener);

    // True the first time `note` (a key with what was wrong with it) is given to this store: a
    // bad hand-edited value is logged once, not on every read.
    bool FirstReport(const std::string& note);

protected:
    void NotifyChanged(const std::string& key);

    // Shared with the subscriptions, which may outlive the store.
    std::shared_ptr<SettingsListeners> listeners;
    std::mutex reportMutex;
    std::set<std::string> reported;

    // The file of the last Load, written by Save.
    std::string path;
};
