#pragma once
// A cell that stands for a decoded resource through a shared PackResource (possibly none). The
// pack pointer has its own lock, released before the resource is asked anything.

#include <memory>
#include <mutex>
#include <string>

#include "src/host/resources/Cell.h"

class HostImage;
class PackResource;

class ResourceShortcut : public Cell {
public:
    explicit ResourceShortcut(const std::string& uuid);
    ResourceShortcut(std::shared_ptr<PackResource> pack, const std::string& uuid);
    // The cell copy (new uuid) sharing the source's pack.
    ResourceShortcut(const ResourceShortcut& source);
    ~ResourceShortcut() override;

    std::string GetType() const override { return "ResourceShortcut"; }
    // An entry never makes children: `out` is left as it is.
    CellPtr CreateCell(const std::string& type, CellPtr& out) override;
    virtual std::shared_ptr<HostImage> GetHostImage() = 0;

    std::shared_ptr<PackResource> GetPackResource();
    // Lowers this shortcut's use count of its pack (a count of 1 or less is removed).
    void ReleasePackUse();
    // Whether the pack records a non-zero use count for this shortcut.
    bool IsPackInUse();

protected:
    void SetPackResource(std::shared_ptr<PackResource> pack);

private:
    std::mutex packMutex;
    std::shared_ptr<PackResource> pack;
};
