#include "src/base/update/UpdateInfo.h"

#include <QUrl>

#include "src/base/update/BannerImage.h"
#include "src/base/update/private/HttpDownloader.h"

UpdateInfo::~UpdateInfo() = default;

bool UpdateInfo::AllBannersResolved() const {
    for (const BannerImage* banner : banners)
        if (banner == nullptr || !banner->IsResolved()) return false;
    return true;
}

bool UpdateInfo::IsReady() const {
    return valid && AllBannersResolved();
}

bool UpdateInfo::RequestBanners(QObject* receiver) {
    for (BannerImage* banner : banners)
        if (banner != nullptr && !banner->HasImage()) banner->done = false;
    bool started = false;
    for (BannerImage* banner : banners) {
        if (banner == nullptr || banner->HasImage() || banner->url.isEmpty()) continue;
        // The note carries the address, so an answer for an address the record no longer names
        // is told apart from the current one.
        HttpDownloader::GetInstance().Download(DownloadRequest(
            QUrl(banner->url), receiver, "onImgDownloadFinished", banner->url, this, banner, false));
        started = true;
    }
    return started;
}
