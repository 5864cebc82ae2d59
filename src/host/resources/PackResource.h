#pragma once
// The holder of one decoded Resource that any number of shortcuts (image-list entries) share. It
// knows its shortcuts by uuid and whether it came from the preferred sample files, which the saved
// list leaves out. The shortcut map has a lock of its own, never held while a cell is locked.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class Resource;
class ResourceShortcut;

class PackResource {
public:
    // An empty resource throws ResourceException "init resource object error".
    explicit PackResource(std::shared_ptr<Resource> resource);
    PackResource(const PackResource&) = delete;
    PackResource& operator=(const PackResource&) = delete;
    virtual ~PackResource();

    const std::shared_ptr<Resource>& GetResource() const { return resource; }
    // The resource's full path.
    std::string GetPath() const;
    // Registers the shortcut under its uuid unless that uuid is registered already.
    void AddShortcut(const std::shared_ptr<ResourceShortcut>& shortcut);
    void RemoveShortcut(const std::shared_ptr<ResourceShortcut>& shortcut);
    // Whether a shortcut still registered here is alive.
    bool HasShortcuts();
    size_t GetShortcutCount();

    bool IsPreferred() const { return preferred.load(); }
    void SetPreferred(bool value) { preferred = value; }

    // Use counts by shortcut uuid, under the recursive use mutex.
    std::recursive_mutex& UseMutex() { return useMutex; }
    std::map<std::string, int>& UseCounts() { return useCounts; }

private:
    const std::shared_ptr<Resource> resource;
    std::mutex shortcutMutex;
    std::map<std::string, std::weak_ptr<ResourceShortcut>> shortcuts;
    std::recursive_mutex useMutex;
    std::map<std::string, int> useCounts;
    std::atomic<bool> preferred{false};
};
