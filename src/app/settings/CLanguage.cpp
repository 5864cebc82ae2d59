/*
 * Keeps the table of interface languages and the user's choice among them, stored as a code under
 * "lang". The windows work with display names, which nameToCode turns back into codes for storing.
 * mCurrent is set once, during construction, while setLanguage writes only the settings.
 */
#include "src/app/settings/CLanguage.h"

#include "src/app/settings/ConfigWin.h"

CLanguage::CLanguage() {
    initLanguages();
}

void CLanguage::initLanguages() {
    mLanguages = {{"de", QStringLiteral("Deutsch")},       {"en", QStringLiteral("English")},
                  {"es", QStringLiteral("Español")},       {"fr", QStringLiteral("Français")},
                  {"it", QStringLiteral("Italiano")},      {"ja", QStringLiteral("日本語")},
                  {"ko", QStringLiteral("한국어")},        {"pt", QStringLiteral("Português")},
                  {"zh-hans", QStringLiteral("中文简体")}, {"zh-hant", QStringLiteral("中文繁體")}};
    // Needs the filled table: getSavedLanguage looks the stored code up in it, and a code it
    // lacks, say "ru", gives "en".
    mCurrent = getSavedLanguage();
}

QString CLanguage::getSavedLanguage() {
    const QString code = ConfigWin::getInstance()->readString("lang", "en");
    return !code.isEmpty() && findLanguage(code) ? code : QStringLiteral("en");
}

QString CLanguage::getLanguageName() {
    // Reads the stored code, not mCurrent, so a new choice shows here before the restart.
    const auto found = mLanguages.find(ConfigWin::getInstance()->readString("lang", "en"));
    return found != mLanguages.end() ? found->second : QString();
}

QStringList CLanguage::getLanguageList() const {
    QStringList names;
    for (const auto& [code, name] : mLanguages) names << name;
    return names;
}

bool CLanguage::findLanguage(const QString& code) const {
    return mLanguages.count(code) > 0;
}

QString CLanguage::nameToCode(const QString& name) const {
    for (const auto& [code, display] : mLanguages) {
        if (display == name) return code;
    }
    return QString();
}

void CLanguage::setLanguage(const QString& name) {
    const QString code = nameToCode(name);
    if (!code.isEmpty()) ConfigWin::getInstance()->saveString("lang", code);
}
