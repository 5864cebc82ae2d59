/*
 * Resolves the image cache, log and resource folders from the settings store and empties the image
 * cache on request. The cache and log setters take the folder the user picks and append a fixed
 * subfolder name, and the getters return that subfolder, or the picked folder when asked for the
 * parent. The fixed name also guards deletion: a folder that does not end in it is never cleared.
 */
#include "src/app/settings/StorageSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "src/app/context/IAppContext.h"
#include "src/app/services/SystemHelpers.h"
#include "src/app/settings/ConfigWin.h"
#include "src/foundation/utils/SettingsSchema.h"

namespace {

ConfigWin& cfg() {
    return *ConfigWin::getInstance();
}

// One level up by the text of the path: the folder need not exist yet.
QString parentOf(const QString& folder) {
    // For example "D:/Cache/Temp" becomes "D:/Cache/Temp/.." and is cleaned to "D:/Cache".
    return QDir::cleanPath(QDir::fromNativeSeparators(folder) + "/..");
}

QString dataFolder() {
    IAppContext* app = IAppContext::current();
    return app ? app->dataFolder() : IAppContext::defaultDataFolder();
}

}  // namespace

bool StorageSettings::clearImageCache() {
    return clearFolderFiles(getStoragedImagePath());
}

QString StorageSettings::getStoragedImagePath(bool parent) {
    QString folder = cfg().readString(SettingsSchema::StoragedImagePath());
    // The first read stores the default, so later calls find a saved path instead of working it
    // out again.
    if (folder.isEmpty()) {
        folder = defaultImageTempPath();
        cfg().saveString(SettingsSchema::StoragedImagePath(), folder);
    }
    return parent ? parentOf(folder) : folder;
}

void StorageSettings::setStoragedImagePath(const QString& folder) {
    // Pass the picked folder and not the getter's plain result: "D:/Cache" is stored with the
    // fixed name below it, and passing that path back in would nest a second one.
    // getStoragedImagePath(true) gives "D:/Cache" again.
    cfg().saveString(SettingsSchema::StoragedImagePath(),
                     QDir::fromNativeSeparators(folder + "/" + kImageTempName));
}

QString StorageSettings::defaultImageTempPath() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir::fromNativeSeparators(cache) + "/Nuvrel/Pixelmend/" + kImageTempName;
}

bool StorageSettings::getSaveCache() {
    return cfg().readBool(SettingsSchema::SaveCache());
}

void StorageSettings::setSaveCache(bool value) {
    cfg().saveBool(SettingsSchema::SaveCache(), value);
}

bool StorageSettings::clearFolderFiles(const QString& folder) {
    if (folder.isEmpty()) return false;
    // Cleaning drops a trailing slash, which would otherwise make fileName() empty and the name
    // check fail.
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    // Both tests must pass before anything is deleted: the last path component is exactly the
    // cache name, and the folder exists. A picked parent such as "D:/Cache" is refused.
    if (QFileInfo(clean).fileName() != QLatin1String(kImageTempName) || !QFileInfo(clean).isDir())
        return false;
    SystemHelpers::clearFolderFiles(clean);
    return true;
}

QString StorageSettings::getSaveLog(bool parent) {
    // Built on each call, so the default follows the current data folder.
    const QString fallback = dataFolder() + "/" + kLogFolderName;
    const QString folder = QDir::fromNativeSeparators(cfg().readString(SettingsSchema::SaveLog(), fallback));
    return parent ? parentOf(folder) : folder;
}

void StorageSettings::setSaveLog(const QString& folder) {
    cfg().saveString(SettingsSchema::SaveLog(), QDir::fromNativeSeparators(folder + "/" + kLogFolderName));
}

QString StorageSettings::getLoadResPath() {
    return cfg().readString(SettingsSchema::LoadResPath());
}

void StorageSettings::setLoadResPath(const QString& path) {
    cfg().saveString(SettingsSchema::LoadResPath(), path);
}

QStringList StorageSettings::getNoLoadExamplePictures() {
    return cfg().readStrings(SettingsSchema::NoLoadExamplePictures());
}

void StorageSettings::addNoLoadExamplePicture(const QString& path) {
    QStringList list = getNoLoadExamplePictures();
    // The comparison is by exact text, so a path already listed causes no write, while the same
    // file spelled with other separators is a new entry.
    if (list.contains(path)) return;
    list << path;
    cfg().saveStrings(SettingsSchema::NoLoadExamplePictures(), list);
}

bool StorageSettings::getLoadPreResource() {
    return cfg().readBool(SettingsSchema::LoadPreResource());
}

void StorageSettings::setLoadPreResource(bool value) {
    cfg().saveBool(SettingsSchema::LoadPreResource(), value);
}

bool StorageSettings::getLoadPreResTip() {
    return cfg().readBool(SettingsSchema::LoadPreResTip());
}

void StorageSettings::setLoadPreResTip(bool value) {
    cfg().saveBool(SettingsSchema::LoadPreResTip(), value);
}
