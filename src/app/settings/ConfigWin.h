#pragma once
// The one door to the user settings in config.json: typed reads and writes by top-level key.
// Declared settings (SettingsSchema) are read and written through their declarations, checked as
// SettingsAccess checks them; the key-text forms are for settings without a declaration.
// Reads write a missing default into the store's memory; every save writes the whole file at
// once (mode 0600, it may hold the proxy password) and is retried once after removing a value of
// another JSON kind. The store is found through the running application unless a source is set.
// A write that changes a value tells the store's listeners, whichever path wrote it.

#include <functional>
#include <memory>
#include <mutex>

#include <QObject>
#include <QString>
#include <QStringList>

#include "src/foundation/utils/CSingleton.h"

class CConfigurations;
struct SettingKey;

class ConfigWin : public QObject, public CSingleton<ConfigWin> {
    Q_OBJECT
public:
    using StoreSource = std::function<std::shared_ptr<CConfigurations>()>;

    ConfigWin();

    bool readBool(const QString& key, bool defaultValue);
    int readInt(const QString& key, int defaultValue);
    double readDouble(const QString& key, double defaultValue);
    QString readString(const QString& key, const QString& defaultValue);
    QStringList readStrings(const QString& key);

    bool saveBool(const QString& key, bool value);
    bool saveInt(const QString& key, int value);
    bool saveDouble(const QString& key, double value);
    bool saveString(const QString& key, const QString& value);
    bool saveStrings(const QString& key, const QStringList& value);

    // Declared settings; each save writes the file.
    bool readBool(const SettingKey& key);
    int readInt(const SettingKey& key, const char* context = nullptr);
    double readDouble(const SettingKey& key);
    QString readString(const SettingKey& key);
    // For keys whose default depends on the machine.
    QString readString(const SettingKey& key, const QString& fallback);
    QStringList readStrings(const SettingKey& key);
    bool saveBool(const SettingKey& key, bool value);
    bool saveInt(const SettingKey& key, int value, const char* context = nullptr);
    bool saveDouble(const SettingKey& key, double value);
    bool saveString(const SettingKey& key, const QString& value);
    bool saveStrings(const SettingKey& key, const QStringList& value);
    bool containsKey(const SettingKey& key);

    bool containsKey(const QString& key);
    bool removeKey(const QString& key);

    // The data folder with native separators.
    QString getDataDir() const;

    // Where the store comes from instead of the application (null restores the application).
    // Also drops the kept link.
    void setStoreSource(StoreSource source);
    // The store the settings are read from now; null before the data object made it.
    std::shared_ptr<CConfigurations> currentStore() { return store(false); }

private:
    std::shared_ptr<CConfigurations> store(bool logMissing);
    bool saveWith(const char* name, const QString& key,
                  const std::function<bool(CConfigurations&, const std::string&)>& set);
    // Writes through the declaration, then saves.
    bool saveDeclared(const std::function<bool(CConfigurations*)>& set);

    std::mutex mLinkMutex;  // renewals of the link may come from two threads at once
    std::weak_ptr<CConfigurations> mLink;
    StoreSource mSource;
};
