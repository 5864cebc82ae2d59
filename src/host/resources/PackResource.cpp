/*
 * Ties one decoded resource to the entries that show it. The constructor rejects a null resource,
 * so later calls use it unchecked. Shortcuts are held weakly under their uuid, so registration
 * keeps no entry alive, and a dead one stays in the map until it is removed by uuid.
 */
#include "src/host/resources/PackResource.h"

#include <utility>

#include "src/model/effectmodel/Resource.h"
#include "src/host/resources/ResourceException.h"
#include "src/host/resources/ResourceShortcut.h"

PackResource::PackResource(std::shared_ptr<Resource> held) : resource(std::move(held)) {
    if (!resource) {
        throw ResourceException("init resource object error", "PackResource::PackResource", "ResourceList",
                                __LINE__);
    }
}

PackResource::~PackResource() = default;

std::string PackResource::GetPath() const {
    return resource->GetFullPath();
}

void PackResource::AddShortcut(const std::shared_ptr<ResourceShortcut>& shortcut) {
    if (!shortcut) return;
    // Read before the map lock: the uuid has a lock of the cell's own.
    const std::string key = shortcut->GetUuid();
    std::lock_guard<std::mutex> guard(shortcutMutex);
    shortcuts.emplace(key, shortcut);
}

void PackResource::RemoveShortcut(const std::shared_ptr<ResourceShortcut>& shortcut) {
    if (!shortcut) return;
    const std::string key = shortcut->GetUuid();
    std::lock_guard<std::mutex> guard(shortcutMutex);
    // The uuid alone decides what is erased, so it must be the one the shortcut was registered
    // under.
    shortcuts.erase(key);
}

bool PackResource::HasShortcuts() {
    std::lock_guard<std::mutex> guard(shortcutMutex);
    for (const auto& entry : shortcuts) {
        if (!entry.second.expired()) return true;
    }
    return false;
}

// Counts expired entries too: with one dead shortcut left this returns 1 while HasShortcuts
// returns false.
size_t PackResource::GetShortcutCount() {
    std::lock_guard<std::mutex> guard(shortcutMutex);
    return shortcuts.size();
}
