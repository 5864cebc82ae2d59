/*
 * Keeps a resource list as a tree of folders and resource nodes, with two maps for finding folders
 * by path and nodes by resource uuid. AddFolder and AddResource enter a node in the tree and in a
 * map; ForgetFolder and ForgetResource drop just the map entry, while ForgetAll also empties the
 * tree. The maps hold weak pointers, so a lookup can find an entry and still return null.
 * Serialize writes the tree as JSON, whereas Unserialize builds no nodes and only stores the
 * entries for GetPendingEntries. mapMutex guards the maps, folderMutex the JSON side.
 */
#include "src/host/resources/LocalResourceFolder.h"

#include "src/model/effectmodel/Resource.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

rapidjson::Value Text(const std::string& text, rapidjson::Document& document) {
    // Passing the allocator makes rapidjson copy the text, so the value does not depend on the
    // caller's string staying alive.
    return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()),
                            document.GetAllocator());
}

// The last component of a folder path: backslash runs read as one "/", separators at the end
// dropped; the whole text when nothing is left after the last "/".
std::string FolderTitle(const std::string& path) {
    std::string copy;
    copy.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\\') {
            while (i + 1 < path.size() && path[i + 1] == '\\') ++i;
            copy.push_back('/');
        } else {
            copy.push_back(path[i]);
        }
    }
    while (copy.size() > 1 && copy.back() == '/') copy.pop_back();
    const size_t slash = copy.rfind('/');
    if (slash == std::string::npos) return copy;
    const std::string last = copy.substr(slash + 1);
    // "/home/pics/" gives "pics"; "/" has nothing after its slash and is returned whole.
    return last.empty() ? copy : last;
}

}  // namespace

LocalResourceFolder::LocalResourceFolder(int folderKind, const std::string& uuid)
    : ResourceFolder(uuid), kind(folderKind) {}

LocalResourceFolder::LocalResourceFolder(const LocalResourceFolder& source)
    : ResourceFolder(source), kind(source.kind.load()) {}

LocalResourceFolder::~LocalResourceFolder() = default;

rapidjson::Value LocalResourceFolder::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    std::lock_guard<std::mutex> guard(folderMutex);
    rapidjson::Value list(rapidjson::kArrayType);
    for (const CellPtr& child : GetCells()) {
        const std::string type = child->GetType();
        if (type == "LocalResourceFolder") {
            rapidjson::Value folder(rapidjson::kObjectType);
            folder.AddMember("path", Text(child->GetPath(), document), allocator);
            // Unserialize skips an element without "owner", so a folder has to write one even
            // though it is empty.
            folder.AddMember("owner", Text("", document), allocator);
            list.PushBack(folder, allocator);
            // A folder's entry is followed directly by its resources. Only this one level is
            // written: a grandchild that is not a ProjectResource with a pack is passed over.
            for (const CellPtr& grandchild : child->GetCells()) {
                auto entry = std::dynamic_pointer_cast<ProjectResource>(grandchild);
                if (entry && entry->GetPackResource()) list.PushBack(entry->Serialize(document), allocator);
            }
        } else if (type == "LocalResource") {
            auto entry = std::dynamic_pointer_cast<ProjectResource>(child);
            if (!entry) continue;
            std::shared_ptr<PackResource> pack = entry->GetPackResource();
            // Preferred packs are left out only directly under this folder; inside a sub-folder
            // they are written.
            if (pack && !pack->IsPreferred()) list.PushBack(entry->Serialize(document), allocator);
        }
    }
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("RootRes", list, allocator);
    return object;
}

bool LocalResourceFolder::Unserialize(const rapidjson::Value& value) {
    std::lock_guard<std::mutex> guard(folderMutex);
    if (!value.IsObject()) {
        throw SerializationException("the resource list is not a JSON object",
                                     BV_ORIGIN("LocalResourceFolder::Unserialize"));
    }
    std::vector<PendingEntry> entries;
    const auto list = value.FindMember("RootRes");
    // Without "RootRes" the list counts as empty, and entries from an earlier call are still
    // replaced.
    if (list != value.MemberEnd()) {
        if (!list->value.IsArray()) {
            throw SerializationException("\"RootRes\" is not an array",
                                         BV_ORIGIN("LocalResourceFolder::Unserialize"));
        }
        for (const rapidjson::Value& element : list->value.GetArray()) {
            if (!element.IsObject()) continue;
            const auto path = element.FindMember("path");
            const auto owner = element.FindMember("owner");
            if (path == element.MemberEnd() || owner == element.MemberEnd()) continue;
            // One malformed element is skipped and the rest of the list is kept, whereas a wrong
            // outer shape throws.
            if (!path->value.IsString() || !owner->value.IsString()) {
                LOG_INFO("local resource Unserialize error");
                continue;
            }
            entries.emplace_back(std::string(path->value.GetString(), path->value.GetStringLength()),
                                 std::string(owner->value.GetString(), owner->value.GetStringLength()));
        }
    }
    // Replaced only after the whole list was read, so an exception above leaves the earlier
    // entries untouched.
    pendingEntries = std::move(entries);
    return true;
}

Cell::CellPtr LocalResourceFolder::Clone(CellPtr& out) {
    out = std::make_shared<LocalResourceFolder>(*this);
    return out;
}

Cell::CellPtr LocalResourceFolder::CreateCell(const std::string& type, CellPtr& out) {
    if (type == "ResourceShortcut") {
        out = std::make_shared<ProjectResource>(nullptr, "");
    } else if (type == "ResourceFolder") {
        // A new folder inherits this folder's kind.
        out = std::make_shared<LocalResourceFolder>(kind.load(), "");
    }
    // For any other type `out` comes back as the caller passed it.
    return out;
}

std::shared_ptr<LocalResourceFolder> LocalResourceFolder::AddFolder(const std::string& path, int folderKind) {
    auto folder = std::make_shared<LocalResourceFolder>(folderKind, "");
    // The new folder shares this folder's mutex, so one lock covers the maps of both.
    folder->SetMapMutex(mapMutex);
    // A path that is no directory is used whole as the title.
    folder->SetTitle(diropt::IsDirectory(path) ? FolderTitle(path) : path, true);
    folder->SetPath(path);
    {
        std::lock_guard<std::mutex> guard(*mapMutex);
        // No check for a path already present: the map then points to the newer folder, so call
        // FindFolder first where duplicates matter.
        folders[path] = folder;
    }
    Append(folder);
    return folder;
}

std::shared_ptr<LocalResourceFolder> LocalResourceFolder::FindFolder(const std::string& path) {
    std::lock_guard<std::mutex> guard(*mapMutex);
    const auto found = folders.find(path);
    // The entry may outlive its folder; lock then gives null, just as for an unknown path.
    return found == folders.end() ? nullptr : found->second.lock();
}

void LocalResourceFolder::ForgetFolder(const std::string& path) {
    std::lock_guard<std::mutex> guard(*mapMutex);
    folders.erase(path);
}

std::shared_ptr<ProjectResource> LocalResourceFolder::AddResource(const std::shared_ptr<PackResource>& pack,
                                                                  const std::string& uuid) {
    // `pack` and its resource must not be null. The map key is the resource's uuid; the `uuid`
    // argument goes to the new node only.
    const std::shared_ptr<Resource>& resource = pack->GetResource();
    const std::string key = resource->GetUuid();
    std::shared_ptr<ProjectResource> node = FindResource(key);
    // An entry that died or left this folder without being forgotten is replaced, not revived.
    if (node && Find(node) >= 0) {
        // The existing node is reused: shown again if hidden, its file checked anew and moved to
        // the end. The pack passed in is not attached to it.
        if (!node->IsVisible()) node->SetVisible(true, true);
        node->SetExists(FileOperations::Exists(resource->GetFullPath()), true);
        MoveToBack(node);
        return node;
    }
    node = std::make_shared<ProjectResource>(pack, uuid);
    // Text resources skip the file check and keep the node's initial value.
    if (resource->GetType() != kResourceText)
        node->SetExists(FileOperations::Exists(resource->GetFullPath()), false);
    pack->AddShortcut(node);
    Append(node);
    {
        std::lock_guard<std::mutex> guard(*mapMutex);
        // Entered after Append, so FindResource on another thread does not return a node that is
        // still on its way into the tree.
        resources[key] = node;
    }
    return node;
}

std::shared_ptr<ProjectResource> LocalResourceFolder::FindResource(const std::string& resourceUuid) {
    std::lock_guard<std::mutex> guard(*mapMutex);
    const auto found = resources.find(resourceUuid);
    return found == resources.end() ? nullptr : found->second.lock();
}

void LocalResourceFolder::ForgetResource(const std::string& resourceUuid) {
    std::lock_guard<std::mutex> guard(*mapMutex);
    // The node stays in the tree and its pack keeps the shortcut; removing those is up to the
    // caller.
    resources.erase(resourceUuid);
}

void LocalResourceFolder::ForgetAll() {
    std::map<std::string, std::weak_ptr<ProjectResource>> entries;
    {
        std::lock_guard<std::mutex> guard(*mapMutex);
        // The entries are swapped out so that the loop below runs without the lock. Should a call
        // there come back to ForgetResource, it would otherwise lock the same mutex twice.
        entries.swap(resources);
        folders.clear();
    }
    for (const auto& entry : entries) {
        std::shared_ptr<ProjectResource> node = entry.second.lock();
        if (!node) continue;
        node->ReleasePackUse();
        // Undoes the AddShortcut of AddResource.
        if (std::shared_ptr<PackResource> pack = node->GetPackResource()) pack->RemoveShortcut(node);
    }
    // Emptied last: the tree keeps the nodes alive, and clearing it earlier could leave the weak
    // pointers above with nothing to lock.
    Clear();
}

std::vector<LocalResourceFolder::PendingEntry> LocalResourceFolder::GetPendingEntries() {
    std::lock_guard<std::mutex> guard(folderMutex);
    // Returns a copy and keeps the list, so a second call gives the same entries until the next
    // Unserialize.
    return pendingEntries;
}
