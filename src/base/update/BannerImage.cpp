/*
 * Keeps a fetched banner picture, or logs and drops an oversized one, and marks the fetch ended
 * either way.
 */
#include "src/base/update/BannerImage.h"

#include "src/foundation/utils/Logging.h"

void BannerImage::SetImage(const QByteArray& bytes) {
    if (bytes.size() > kMaxImageBytes) {
        LOG_WARN("Banner picture of %lld bytes dropped: %s", static_cast<long long>(bytes.size()),
                 url.toUtf8().constData());
        image.clear();
    } else {
        image = bytes;
    }
    done = true;
}
