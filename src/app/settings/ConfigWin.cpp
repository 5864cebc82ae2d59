/*
 * Carries typed reads and writes from the application's code to the shared settings store. Each
 * call first gets the store from store(), which reuses a weak link and renews it from the set
 * source or the running application. Calls by key text go straight to the store, with saveWith as
 * the common path for writing; calls by SettingKey go through SettingsAccess, with saveDeclared as
 * theirs. Both save paths write the file only after the new value was accepted, and return false
 * when there is no store.
 */
#include "src/app/settings/ConfigWin.h"

#include <string>
#include <vector>

#include <QDir>

#include "src/app/context/IAppContext.h"
#include "src/foundation/log/CLog.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/SettingKey.h"
#include "src/foundation/utils/SettingsAccess.h"

ConfigWin::ConfigWin() = default;

void ConfigWin::setStoreSource(StoreSource source) {
    std::lock_guard<std::mutex> lock(mLinkMutex);
    mSource = std::move(source);
    // Without this, store() would go on returning the old store for as long as somebody keeps it
    // alive.
    mLink.reset();
}

// Returns a strong reference, so the store can't vanish during the caller's work, while the weak
// link leaves its lifetime to its owner. Once the owner lets go, lock() gives null and the next
// call asks the source again. A null answer is not remembered as final either: it leaves the link
// empty, so a store made later is found.
std::shared_ptr<CConfigurations> ConfigWin::store(bool logMissing) {
    std::shared_ptr<CConfigurations> strong;
    {
        // Held while the source runs, so a source must not call back into ConfigWin's store
        // access: this mutex is not recursive.
        std::lock_guard<std::mutex> lock(mLinkMutex);
        strong = mLink.lock();
        if (!strong) {
            if (mSource) {
                strong = mSource();
            } else if (IAppContext* app = IAppContext::current()) {
                strong = app->configurations();
            }
            mLink = strong;
        }
    }
    if (!strong && logMissing) CLogLog1(LOGLEVEL_WARN, __FILE__, __LINE__, "CConfigurations null");
    return strong;
}

bool ConfigWin::readBool(const QString& key, bool defaultValue) {
    auto s = store(true);
    return s ? s->GetBool(key.toStdString(), defaultValue) : defaultValue;
}

int ConfigWin::readInt(const QString& key, int defaultValue) {
    auto s = store(true);
    return s ? s->GetInt(key.toStdString(), defaultValue) : defaultValue;
}

double ConfigWin::readDouble(const QString& key, double defaultValue) {
    auto s = store(true);
    return s ? s->GetDouble(key.toStdString(), defaultValue) : defaultValue;
}

QString ConfigWin::readString(const QString& key, const QString& defaultValue) {
    auto s = store(true);
    if (!s) return defaultValue;
    return QString::fromStdString(s->GetString(key.toStdString(), defaultValue.toStdString()));
}

QStringList ConfigWin::readStrings(const QString& key) {
    auto s = store(true);
    QStringList result;
    if (!s) return result;
    std::vector<std::string> values;
    // A failed read gives the same empty list as a stored empty one; callers can't tell them
    // apart.
    if (!s->GetStringList(key.toStdString(), values)) return result;
    for (const auto& v : values) result << QString::fromStdString(v);
    return result;
}

// The setter runs inside Overwrite, which may need to call it a second time, so it must be
// repeatable. The name serves only the log line. A true result means that the value was set and
// that Save reported success.
bool ConfigWin::saveWith(const char* name, const QString& key,
                         const std::function<bool(CConfigurations&, const std::string&)>& set) {
    auto s = store(true);
    if (!s) return false;
    const std::string k = key.toStdString();
    if (!s->Overwrite(k, [&] { return set(*s, k); })) {
        CLogLog1(LOGLEVEL_WARN, __FILE__, __LINE__, "ConfigWin::%s fail: key=%s", name, k.c_str());
        return false;
    }
    // config.json is made 0600 by the application before the store loads it; the store keeps
    // the mode when it replaces the file.
    return s->Save();
}

bool ConfigWin::saveBool(const QString& key, bool value) {
    return saveWith("saveBool", key,
                    [value](CConfigurations& s, const std::string& k) { return s.SetBool(k, value); });
}

bool ConfigWin::saveInt(const QString& key, int value) {
    return saveWith("saveInt", key,
                    [value](CConfigurations& s, const std::string& k) { return s.SetInt(k, value); });
}

bool ConfigWin::saveDouble(const QString& key, double value) {
    return saveWith("saveDouble", key,
                    [value](CConfigurations& s, const std::string& k) { return s.SetDouble(k, value); });
}

bool ConfigWin::saveString(const QString& key, const QString& value) {
    const std::string v = value.toStdString();
    return saveWith("saveString", key,
                    [&v](CConfigurations& s, const std::string& k) { return s.SetString(k, v); });
}

bool ConfigWin::saveStrings(const QString& key, const QStringList& value) {
    std::vector<std::string> list;
    for (const QString& entry : value) {
        // Empty entries are dropped in this form: "a", "", "b" is stored as two entries. The form
        // for declared settings hands them all on.
        if (!entry.isEmpty()) list.push_back(entry.toStdString());
    }
    return saveWith("saveStrings", key,
                    [&list](CConfigurations& s, const std::string& k) { return s.SetStringList(k, list); });
}

// Asks for the store without logging, since a missing store simply means that the key isn't there.
bool ConfigWin::containsKey(const QString& key) {
    auto s = store(false);
    return s && s->Contains(key.toStdString());
}

bool ConfigWin::removeKey(const QString& key) {
    auto s = store(false);
    return s && s->Remove(key.toStdString());
}

// Comes from the application even when a store source is set; empty while no application is
// running.
QString ConfigWin::getDataDir() const {
    IAppContext* app = IAppContext::current();
    return app ? QDir::toNativeSeparators(app->dataFolder()) : QString();
}

bool ConfigWin::readBool(const SettingKey& key) {
    auto s = store(true);
    // SettingsAccess gets a bare pointer, so the local shared pointer must live until the call
    // returns.
    return SettingsAccess::GetBool(s.get(), key);
}

int ConfigWin::readInt(const SettingKey& key, const char* context) {
    auto s = store(true);
    return SettingsAccess::GetInt(s.get(), key, context);
}

double ConfigWin::readDouble(const SettingKey& key) {
    auto s = store(true);
    return SettingsAccess::GetDouble(s.get(), key);
}

QString ConfigWin::readString(const SettingKey& key) {
    auto s = store(true);
    return QString::fromStdString(SettingsAccess::GetString(s.get(), key));
}

QString ConfigWin::readString(const SettingKey& key, const QString& fallback) {
    auto s = store(true);
    return QString::fromStdString(SettingsAccess::GetString(s.get(), key, fallback.toStdString()));
}

QStringList ConfigWin::readStrings(const SettingKey& key) {
    auto s = store(true);
    QStringList result;
    for (const std::string& value : SettingsAccess::GetStrings(s.get(), key))
        result << QString::fromStdString(value);
    return result;
}

bool ConfigWin::saveDeclared(const std::function<bool(CConfigurations*)>& set) {
    auto s = store(true);
    // The order matters: a value the declaration refuses ends here, before the file is written.
    if (!s || !set(s.get())) return false;
    // config.json is made 0600 by the application before the store loads it; the store keeps
    // the mode when it replaces the file.
    return s->Save();
}

bool ConfigWin::saveBool(const SettingKey& key, bool value) {
    return saveDeclared([&](CConfigurations* s) { return SettingsAccess::SetBool(s, key, value); });
}

bool ConfigWin::saveInt(const SettingKey& key, int value, const char* context) {
    return saveDeclared([&](CConfigurations* s) { return SettingsAccess::SetInt(s, key, value, context); });
}

bool ConfigWin::saveDouble(const SettingKey& key, double value) {
    return saveDeclared([&](CConfigurations* s) { return SettingsAccess::SetDouble(s, key, value); });
}

bool ConfigWin::saveString(const SettingKey& key, const QString& value) {
    const std::string text = value.toStdString();
    return saveDeclared([&](CConfigurations* s) { return SettingsAccess::SetString(s, key, text); });
}

bool ConfigWin::saveStrings(const SettingKey& key, const QStringList& value) {
    std::vector<std::string> list;
    // Entries are passed on unfiltered, empty ones included; what is acceptable is left to the
    // declaration.
    for (const QString& entry : value) list.push_back(entry.toStdString());
    return saveDeclared([&](CConfigurations* s) { return SettingsAccess::SetStrings(s, key, list); });
}

bool ConfigWin::containsKey(const SettingKey& key) {
    auto s = store(false);
    return s && s->Contains(key.name);
}
