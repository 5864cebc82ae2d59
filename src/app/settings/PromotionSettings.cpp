/*
 * Keeps the popup and fetch state as plain reads and writes on the ConfigWin singleton, with no
 * copy held in the object. The upgrade notice takes another path: it bypasses the settings store
 * and goes to the data folder as one JSON file plus up to two PNG banners. For each upgrade that
 * passes its version comparison, the banner is saved first and its path is put into the JSON,
 * which is written last.
 */
#include "src/app/settings/PromotionSettings.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include "src/app/context/IAppContext.h"
#include "src/app/services/SystemHelpers.h"
#include "src/app/settings/ConfigWin.h"
#include "src/foundation/utils/SettingsSchema.h"

namespace {

ConfigWin& cfg() {
    return *ConfigWin::getInstance();
}

QString dataFolder() {
    // The context's folder wins; the static default serves code that runs while no context is
    // current.
    IAppContext* app = IAppContext::current();
    return app ? app->dataFolder() : IAppContext::defaultDataFolder();
}

// Saves the banner as <data>/<name>; the path in "/" form, or empty when there is none.
QString saveBanner(const QByteArray& data, const QString& folder, const QString& name) {
    // The bytes are decoded and encoded again as PNG, so the banner may arrive in any format
    // QImage can read. PNG is lossless, so the 100 affects the file size and not the picture.
    QImage image;
    // Empty or undecodable data ends here before the folder is created or a file touched.
    if (data.isEmpty() || !image.loadFromData(data)) return QString();
    if (!SystemHelpers::ensureDir(folder)) return QString();
    const QString path = QDir::fromNativeSeparators(folder + "/" + name);
    return image.save(path, "PNG", 100) ? path : QString();
}

}  // namespace

QString PromotionSettings::getPopShowDate() {
    return cfg().readString(SettingsSchema::PopShowDate());
}

void PromotionSettings::setPopShowDate(const QString& value) {
    cfg().saveString(SettingsSchema::PopShowDate(), value);
}

QString PromotionSettings::getPopZeroDate() {
    return cfg().readString(SettingsSchema::PopZeroDate());
}

void PromotionSettings::setPopZeroDate(const QString& value) {
    cfg().saveString(SettingsSchema::PopZeroDate(), value);
}

int PromotionSettings::getPopShowCount() {
    return cfg().readInt(SettingsSchema::PopShowCount());
}

void PromotionSettings::setPopShowCount(int value) {
    cfg().saveInt(SettingsSchema::PopShowCount(), value);
}

bool PromotionSettings::getPopNextRate() {
    return cfg().readBool(SettingsSchema::PopNextRate());
}

void PromotionSettings::setPopNextRate(bool value) {
    cfg().saveBool(SettingsSchema::PopNextRate(), value);
}

QString PromotionSettings::getFetchDate() {
    return cfg().readString(SettingsSchema::FetchDate());
}

void PromotionSettings::setFetchDate(const QString& value) {
    cfg().saveString(SettingsSchema::FetchDate(), value);
}

QString PromotionSettings::getFetchLang() {
    return cfg().readString(SettingsSchema::FetchLang());
}

void PromotionSettings::setFetchLang(const QString& value) {
    cfg().saveString(SettingsSchema::FetchLang(), value);
}

QString PromotionSettings::getFetchVersion() {
    return cfg().readString(SettingsSchema::FetchVersion());
}

void PromotionSettings::setFetchVersion(const QString& value) {
    cfg().saveString(SettingsSchema::FetchVersion(), value);
}

QStringList PromotionSettings::getLogUrls() {
    return cfg().readStrings(SettingsSchema::LogUrls());
}

void PromotionSettings::setLogUrls(const QStringList& value) {
    cfg().saveStrings(SettingsSchema::LogUrls(), value);
}

QStringList PromotionSettings::getPromotionUrls() {
    return cfg().readStrings(SettingsSchema::PromotionUrls());
}

void PromotionSettings::setPromotionUrls(const QStringList& value) {
    cfg().saveStrings(SettingsSchema::PromotionUrls(), value);
}

void PromotionSettings::writeUpgradeNotice(const UpgradeVersionInfo& info) {
    // Banners and JSON share this one folder, looked up once so that they cannot end up in
    // different places.
    const QString folder = dataFolder();
    QJsonObject outer;
    QString current;
    if (SystemHelpers::compareVersion(info.forceVersion, current) == 1) {
        QJsonObject force;
        force.insert("forceVer", info.forceVersion);
        force.insert("forceTie", info.forceTitle);
        force.insert("forceUrl", info.forceUrl);
        // A failed banner gives an empty path here, and the rest of the entry is still written.
        // The file name is fixed, so a later notice replaces the picture.
        force.insert("forceImg", saveBanner(info.forceImage, folder, "force.png"));
        // The lines are packed into one string, for example "a" and "b" become "a^&|b", so a
        // reader must split on the same mark. This inner "forceInfo" holds the messages, while the
        // outer key of the same name holds the whole entry.
        force.insert("forceInfo", info.forceMessages.join("^&|"));
        outer.insert("forceInfo", force);
    }
    if (SystemHelpers::compareVersion(info.upgradeVersion, current) == 1) {
        QJsonObject upgrade;
        upgrade.insert("upgradeVer", info.upgradeVersion);
        upgrade.insert("upgradeTie", info.upgradeTitle);
        upgrade.insert("upgradeUrl", info.upgradeUrl);
        upgrade.insert("upgradeImg", saveBanner(info.upgradeImage, folder, "upgrade.png"));
        upgrade.insert("upMsgInfo", info.upgradeMessages.join("^&|"));
        outer.insert("upgradeInfo", upgrade);
    }
    // With no entry the text is empty rather than "{}", and it is still written, so a notice left
    // by an earlier fetch does not survive.
    const QString text = outer.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(outer).toJson());
    SystemHelpers::writeTextFile(text, folder, "upgrade.json");
}
