/*
 * Keeps at most one group, guarded by a mutex: Post refuses another until Cancel drops it. An
 * IsIdle answer may be outdated on return, so Post checks again itself.
 */
#include "player/ImageExporterMgr.h"

#include "player/ExportGroup.h"

ImageExporterMgr::ImageExporterMgr(ImageCacheStore* imageStore) : store(imageStore) {}

bool ImageExporterMgr::IsIdle() {
    std::lock_guard<std::mutex> lock(mutex);
    return group == nullptr;
}

bool ImageExporterMgr::Post(const std::shared_ptr<ExportGroup>& newGroup) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!newGroup || group) return false;
    group = newGroup;
    return true;
}

void ImageExporterMgr::Cancel() {
    std::lock_guard<std::mutex> lock(mutex);
    group.reset();
}
