/*
 * Gives the interface typed access to the settings, in Qt types, on top of a CConfigurations
 * store. Each read or save first obtains the store through store(), which remembers it by a weak
 * link and finds it again once that link has expired. Reads fall back to the caller's default when
 * there is no store. The saves share saveWith(), which sets the value and then writes the store
 * out.
 */
#include "interface/ConfigWin.h"

#include <string>
#include <vector>

#include <QDir>

#include "app/IAppContext.h"
#include "platform/log/CLog.h"
#include "utils/Configurations.h"

ConfigWin::ConfigWin() = default;

void ConfigWin::setStoreSource(StoreSource source) {
    std::lock_guard<std::mutex> lock(mLinkMutex);
    mSource = std::move(source);
    // Dropping the link makes the next access ask the new source; a call already running keeps the
    // store it holds.
    mLink.reset();
}

// The link does not keep the store alive; the returned pointer does so for the length of the
// caller's work. An empty result is not remembered as final, so a store that appears later is
// found by the next call.
std::shared_ptr<CConfigurations> ConfigWin::store(bool logMissing) {
    std::shared_ptr<CConfigurations> strong;
    {
        std::lock_guard<std::mutex> lock(mLinkMutex);
        strong = mLink.lock();
        if (!strong) {
            if (mSource) {
                // The source runs while mLinkMutex is held, so it must not call back into
                // ConfigWin: the mutex is not recursive.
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
    if (!s->GetStringList(key.toStdString(), values)) return result;
    for (const auto& v : values) result << QString::fromStdString(v);
    return result;
}

// Returns true only if the value was set and Save() succeeded; `name` serves the log line alone.
bool ConfigWin::saveWith(const char* name, const QString& key,
                         const std::function<bool(CConfigurations&, const std::string&)>& set) {
    auto s = store(true);
    if (!s) return false;
    const std::string k = key.toStdString();
    bool stored = set(*s, k);
    if (!stored) {
        // The second attempt runs with any entry under this key removed. If that fails too, the
        // method returns before Save().
        s->Remove(k);
        stored = set(*s, k);
    }
    if (!stored) {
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
        // Empty entries are dropped: "a", "", "b" is stored as "a", "b", so positions can shift
        // between saving and reading.
        if (!entry.isEmpty()) list.push_back(entry.toStdString());
    }
    return saveWith("saveStrings", key,
                    [&list](CConfigurations& s, const std::string& k) { return s.SetStringList(k, list); });
}

bool ConfigWin::containsKey(const QString& key) {
    // No warning is logged here: without a store the answer is simply false.
    auto s = store(false);
    return s && s->Contains(key.toStdString());
}

// Calls no Save() of its own, unlike the save methods.
bool ConfigWin::removeKey(const QString& key) {
    auto s = store(false);
    return s && s->Remove(key.toStdString());
}

QString ConfigWin::getDataDir() const {
    IAppContext* app = IAppContext::current();
    return app ? QDir::toNativeSeparators(app->dataFolder()) : QString();
}
