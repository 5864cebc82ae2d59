#pragma once
// The ten interface languages (code -> display name, in code order) and the one language code
// in force for the whole run, chosen from the settings when the object is made. A new choice is
// stored at once and takes effect at the next start.

#include <map>

#include <QObject>
#include <QString>
#include <QStringList>

#include "src/foundation/utils/CSingleton.h"

class CLanguage : public QObject, public CSingleton<CLanguage> {
    Q_OBJECT
public:
    CLanguage();

    QString getLang() const { return mCurrent; }
    QString getSavedLanguage();
    QString getLanguageName();
    QStringList getLanguageList() const;
    bool findLanguage(const QString& code) const;
    QString nameToCode(const QString& name) const;
    void setLanguage(const QString& name);

private:
    void initLanguages();

    std::map<QString, QString> mLanguages;
    QString mCurrent = QStringLiteral("en");
};
