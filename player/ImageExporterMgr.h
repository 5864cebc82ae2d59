#pragma once
// The group export manager as the player facade sees it: whether it is busy, a group to export and
// its cancellation. This holds the group it was given until Cancel and runs no stages yet; while it
// holds one, the facade treats the pipeline as busy and drops preview refreshes.

#include <memory>
#include <mutex>

class ImageCacheStore;
struct ExportGroup;

class ImageExporterMgr {
public:
    explicit ImageExporterMgr(ImageCacheStore* store);
    ImageExporterMgr(const ImageExporterMgr&) = delete;
    ImageExporterMgr& operator=(const ImageExporterMgr&) = delete;

    bool IsIdle();
    // False for a null group or while another is held.
    bool Post(const std::shared_ptr<ExportGroup>& group);
    void Cancel();

private:
    ImageCacheStore* store;
    std::mutex mutex;
    std::shared_ptr<ExportGroup> group;
};
