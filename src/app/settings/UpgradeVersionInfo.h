#pragma once
// What the update check delivers about the forced and the regular update: version texts, titles,
// addresses, banner picture data and message lines. The upgrade notice is written from it.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct UpgradeVersionInfo {
    QString forceVersion;
    QString forceTitle;
    QString forceUrl;
    QByteArray forceImage;
    QStringList forceMessages;
    QString upgradeVersion;
    QString upgradeTitle;
    QString upgradeUrl;
    QByteArray upgradeImage;
    QStringList upgradeMessages;
};
