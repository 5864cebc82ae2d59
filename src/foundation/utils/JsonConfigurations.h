#pragma once
// The settings store over one JSON document, read from and saved to config.json. Every operation
// holds the store's mutex for its whole run, file writing included, so any thread may call any
// operation, the inherited JSON ones (ToJsonString, Parse, Serialize, Unserialize) included. A
// stored value never changes its JSON kind through a setter or a getter's default, and neither
// writes a number JSON has no text for (NaN, infinities), which would make every later save fail.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/Serialization.h"

class CJsonConfigurations : public CConfigurations, public SerializationBase {
public:
    static std::shared_ptr<CJsonConfigurations> Create();

    CJsonConfigurations();
    CJsonConfigurations(const CJsonConfigurations&) = delete;
    CJsonConfigurations& operator=(const CJsonConfigurations&) = delete;
    ~CJsonConfigurations() override;

    // Always true. A file that exists but cannot be read as a JSON object is logged, kept aside
    // as "<file>.bad" (replacing an older one) and the store starts empty.
    bool Load(const std::string& filePath) override;
    // False without a document or path, or when writing failed (logged); the old file then stays.
    // A config.json that is a symbolic link is written through: the file it names is replaced and
    // the link stays.
    bool Save() override;
    bool SetInt(const std::string& key, int32_t value) override;
    bool SetString(const std::string& key, const std::string& value) override;
    bool SetStringList(const std::string& key, const std::vector<std::string>& values) override;
    // False, and nothing written, for NaN and infinities.
    bool SetDouble(const std::string& key, double value) override;
    bool SetBool(const std::string& key, bool value) override;
    int32_t GetInt(const std::string& key, int32_t defaultValue) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    // A stored array must hold strings only; otherwise it is not read (false, list unchanged).
    bool GetStringList(const std::string& key, std::vector<std::string>& values) override;
    // A default that is NaN or infinite is returned but never written.
    double GetDouble(const std::string& key, double defaultValue) override;
    bool GetBool(const std::string& key, bool defaultValue) override;
    bool Remove(const std::string& key) override;
    bool Contains(const std::string& key) override;
    Stored Peek(const std::string& key) override;

    // A deep copy of the whole document (an empty object before Load), taken under the mutex.
    rapidjson::Value Serialize(rapidjson::Document& target) override;
    // Replaces the document by a copy of `value`, under the mutex; a root that is not an object
    // throws SerializationException.
    bool Unserialize(const rapidjson::Value& value) override;

    // "a/b/c" -> a, b, c; a leading or doubled "/" gives an empty name, a trailing one none.
    static std::vector<std::string> SplitKeyPath(const std::string& key);

private:
    // Load's and Save's work, with the mutex already held (it is not recursive).
    void ReadFileLocked(const std::string& filePath);
    void ReplaceDocumentLocked(const rapidjson::Value& value);
    // The value at the path, or null when a name is missing, a step is not an object, or the
    // path ends at an object.
    const rapidjson::Value* FindValue(const std::vector<std::string>& names) const;
    // Writes `value` at the path, building missing objects. An existing value is replaced only by
    // one of the same JSON kind; objects are never replaced.
    // `changed` (optional) tells whether the stored value is now another one.
    bool EnsurePath(const std::vector<std::string>& names, rapidjson::Value& value, bool* changed = nullptr);
    // A setter's work: writes the made value under the lock, then tells the listeners of a change.
    bool SetValue(const std::string& key, const std::function<rapidjson::Value(rapidjson::Document&)>& make);
    bool Contains(const std::vector<std::string>& names) const;

    std::unique_ptr<rapidjson::Document> document;
    std::mutex mutex;
};
