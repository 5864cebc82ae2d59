/*
 * Links a tree cell to a shared pack and tracks this cell's use of it. The pack pointer has its
 * own mutex, while use counts live in the pack, keyed by the cell's uuid and guarded by the pack's
 * use mutex. The two locks are taken one after the other, never nested.
 */
#include "src/host/resources/ResourceShortcut.h"

#include <utility>

#include "src/host/resources/PackResource.h"

ResourceShortcut::ResourceShortcut(const std::string& uuid) : Cell(uuid) {}

ResourceShortcut::ResourceShortcut(std::shared_ptr<PackResource> held, const std::string& uuid)
    : Cell(uuid), pack(std::move(held)) {}

// GetPackResource is not const, hence the cast; going through it reads the source's pack under its
// lock.
ResourceShortcut::ResourceShortcut(const ResourceShortcut& source)
    : Cell(source), pack(const_cast<ResourceShortcut&>(source).GetPackResource()) {}

ResourceShortcut::~ResourceShortcut() = default;

Cell::CellPtr ResourceShortcut::CreateCell(const std::string& /*type*/, CellPtr& out) {
    return out;
}

// Returns a shared reference, which stays valid after the lock is released even if the pack is
// replaced.
std::shared_ptr<PackResource> ResourceShortcut::GetPackResource() {
    std::lock_guard<std::mutex> guard(packMutex);
    return pack;
}

void ResourceShortcut::SetPackResource(std::shared_ptr<PackResource> held) {
    std::lock_guard<std::mutex> guard(packMutex);
    pack = std::move(held);
}

void ResourceShortcut::ReleasePackUse() {
    std::shared_ptr<PackResource> current = GetPackResource();
    if (!current) return;
    const std::string key = GetUuid();
    std::lock_guard<std::recursive_mutex> guard(current->UseMutex());
    auto& counts = current->UseCounts();
    const auto found = counts.find(key);
    if (found == counts.end()) return;
    // A count of 2 drops to 1; a count of 1 erases the entry, so a released uuid leaves no zero
    // behind.
    if (found->second > 1) {
        --found->second;
    } else {
        counts.erase(found);
    }
}

bool ResourceShortcut::IsPackInUse() {
    std::shared_ptr<PackResource> current = GetPackResource();
    if (!current) return false;
    const std::string key = GetUuid();
    std::lock_guard<std::recursive_mutex> guard(current->UseMutex());
    const auto& counts = current->UseCounts();
    const auto found = counts.find(key);
    return found != counts.end() && found->second != 0;
}
