#pragma once
// The base of the update check's results (a version, an error, the news). Receivers tell the kinds
// apart with a dynamic cast. `banners` points at the record's own pictures.

#include <QList>
#include <QObject>

class BannerImage;

class UpdateInfo {
public:
    UpdateInfo() = default;
    UpdateInfo(const UpdateInfo&) = default;
    UpdateInfo& operator=(const UpdateInfo&) = default;
    virtual ~UpdateInfo();

    // Valid, and every picture fetched or failed.
    bool IsReady() const;
    bool AllBannersResolved() const;
    // Fetches the pictures still missing through the HTTP downloader, answered to `receiver`'s
    // "onImgDownloadFinished" with this record and the banner as user data; true when a fetch started.
    bool RequestBanners(QObject* receiver);

    bool valid = false;
    bool sent = false;
    QList<BannerImage*> banners;
};
