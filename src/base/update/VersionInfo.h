#pragma once
// The newest release and the forced-upgrade notice of an update document, with their pictures.
// `banners` always points at this record's own `banner` and `forceBanner`.

#include <QString>
#include <QStringList>

#include "src/base/update/BannerImage.h"
#include "src/base/update/UpdateInfo.h"

class VersionInfo : public UpdateInfo {
public:
    VersionInfo();
    VersionInfo(const VersionInfo& other);
    VersionInfo& operator=(const VersionInfo& other);

    // Clears everything a document fills, pictures included; `sent` stays.
    void ResetDocument();

    QString version;
    QString date;
    QString title;
    BannerImage banner;
    QStringList log;
    QString url;
    bool hasForce = false;
    QString forceVersion;
    QString forceTitle;
    BannerImage forceBanner;
    QStringList forceMessage;
    QString forceUrl;
};
