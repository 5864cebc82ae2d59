#pragma once
// A folder of local files in the resource tree. It finds its sub-folders by path and its entries by
// resource uuid, and saves the imported files as the "RootRes" list of {"path", "owner"} pairs,
// which reading puts into its pending entries for the manager to load. The two lookup maps are
// guarded by a map mutex that the local resource manager shares between all its folders; it is held
// only around the map operations themselves, never while a cell is locked or an event is sent.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "src/host/resources/ResourceFolder.h"

class PackResource;
class ProjectResource;

class LocalResourceFolder : public ResourceFolder {
public:
    // (path, owner folder path) as saved.
    using PendingEntry = std::pair<std::string, std::string>;

    // `uuid` is the uuid, not the title; empty gives a new GUID.
    LocalResourceFolder(int kind, const std::string& uuid);
    // Title and cloned children of the source, its kind; empty maps and pending entries.
    LocalResourceFolder(const LocalResourceFolder& source);
    ~LocalResourceFolder() override;

    std::string GetType() const override { return "LocalResourceFolder"; }
    // {"RootRes": [...]}: each sub-folder as {"path", "owner": ""} followed by its entries, each
    // entry of this folder unless its pack is preferred. Deeper levels are not written.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Replaces the pending entries with the "RootRes" pairs; elements lacking either member or
    // holding other than strings are skipped. Children, title and uuid stay.
    bool Unserialize(const rapidjson::Value& value) override;
    CellPtr Clone(CellPtr& out) override;
    // "ResourceShortcut": a ProjectResource without pack; "ResourceFolder": a folder of this kind.
    CellPtr CreateCell(const std::string& type, CellPtr& out) override;

    int GetFolderType() const { return kind.load(); }
    void SetFolderType(int value) { kind = value; }
    bool IsKindSettled() const { return kindSettled.load(); }
    void SetKindSettled(bool value) { kindSettled = value; }

    // A new sub-folder for `path`, titled by its last component when it names a folder on disk
    // (else by the whole path), registered under the path and appended.
    std::shared_ptr<LocalResourceFolder> AddFolder(const std::string& path, int kind);
    std::shared_ptr<LocalResourceFolder> FindFolder(const std::string& path);
    void ForgetFolder(const std::string& path);
    // The entry for the pack's resource: the existing one revived (shown, exists flag refreshed,
    // moved to the end) or a new one appended.
    std::shared_ptr<ProjectResource> AddResource(const std::shared_ptr<PackResource>& pack,
                                                 const std::string& uuid);
    // The living entry registered for a resource uuid, if any.
    std::shared_ptr<ProjectResource> FindResource(const std::string& resourceUuid);
    void ForgetResource(const std::string& resourceUuid);
    // Releases every registered entry from its pack, empties both maps and the children.
    void ForgetAll();

    std::vector<PendingEntry> GetPendingEntries();
    // Shares `mutex` as the guard of the lookup maps (sub-folders made later share it too).
    void SetMapMutex(std::shared_ptr<std::mutex> mutex) { mapMutex = std::move(mutex); }

private:
    std::atomic<int> kind;
    std::atomic<bool> kindSettled{true};
    std::shared_ptr<std::mutex> mapMutex = std::make_shared<std::mutex>();
    std::map<std::string, std::weak_ptr<ProjectResource>> resources;
    std::map<std::string, std::weak_ptr<LocalResourceFolder>> folders;
    std::mutex folderMutex;
    std::vector<PendingEntry> pendingEntries;
};
