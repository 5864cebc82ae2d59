/*
 * Keeps a map from resource uuid to pack and a two-level tree of folders whose entries point at
 * those packs. A load runs on a single worker thread: the chosen files or the saved list are
 * sorted into tasks, a LoadManager works through them, and the results go into the tree with
 * progress reports and events. The loading flag admits one load at a time, and stopRequested
 * together with the active loader lets another thread cut a load short. Removal and the
 * missing-file check take entries out of the tree first and then drop their packs from the map.
 * mapMutex guards just the pack map and is released before folders are changed or events sent.
 */
#include "src/host/resources/LocalResourceManager.h"

#include <exception>
#include <set>
#include <system_error>
#include <utility>

#include "src/model/effectmodel/FileSizeKey.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/host/resources/LoadManager.h"
#include "src/host/resources/LoadTask.h"
#include "src/host/resources/LoadingResourceProgress.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManagerEventParams.h"
#include "src/host/resources/MissResourceProgress.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/host/resources/ResourceException.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/EventManagerSender.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

using ManagerEvent = LocalResourceManagerEventParams;
using Step = LoadingResourceProgress::Step;

namespace {

// A receiver that throws must not end a load or a check.
void Report(const ProgressBase& progress) {
    try {
        progress.Notify();
    } catch (const std::exception& e) {
        LOG_WARN("resource progress receiver threw: %s", e.what());
    } catch (...) {
        LOG_WARN("resource progress receiver threw");
    }
}

// Progress counts are 32-bit, so a larger size is clamped instead of wrapping negative: 3000000000
// gives 2147483647.
int32_t CountOf(size_t size) {
    return size > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(size);
}

// What the import report says of a picture larger than the texture side limit, after "Too
// large: ": "17000 x 2400 (limit 16384 a side)".
std::string DescribeSideLimit(const std::shared_ptr<PackResource>& pack, int32_t maxWidth,
                              int32_t maxHeight) {
    const std::shared_ptr<VideoStream> stream = pack->GetResource()->GetVideoStream();
    // A resource without a video stream has no size to quote, so the message stays empty.
    if (!stream) return {};
    // Equal limits use the short form; with limits of 4096 and 2048 the text ends in "(limit 4096
    // x 2048)" instead.
    if (maxWidth == maxHeight) {
        return FormatString("%d x %d (limit %d a side)", stream->width, stream->height, maxWidth);
    }
    return FormatString("%d x %d (limit %d x %d)", stream->width, stream->height, maxWidth, maxHeight);
}

// Null comes back for a null cell, for a folder or other cell that is not a ProjectResource, and
// for an entry without a pack, so callers need one test for all of these.
std::shared_ptr<PackResource> PackOf(const std::shared_ptr<Cell>& cell) {
    auto entry = std::dynamic_pointer_cast<ProjectResource>(cell);
    return entry ? entry->GetPackResource() : nullptr;
}

}  // namespace

// Everything a load run needs, copied from the caller.
struct LocalResourceManager::LoadRequest {
    // Chooses the source of the run: true expands `files` with the target folder, false takes
    // `entries` as they were saved and leaves the target folder out of account.
    bool fromFiles = true;
    std::vector<std::string> files;
    std::vector<LoadListEntry> entries;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    // Receives files whose own folder is not registered in the tree; when it is null or not a
    // local resource folder, they go to the root.
    std::shared_ptr<Cell> targetFolder;
    bool keepSubfolders = false;
    ProgressCallback callback;
    void* userValue = nullptr;
};

// Both folders get fixed uuids here rather than new GUIDs, and kind 0.
LocalResourceManager::LocalResourceManager(ProgressCallback callback, void* userValue, DecoderLookup lookup)
    : eventSender(std::make_shared<EventManagerSender>()),
      treeMutex(std::make_shared<std::mutex>()),
      rootFolder(std::make_shared<LocalResourceFolder>(0, "video_folder")),
      secondFolder(std::make_shared<LocalResourceFolder>(0, "effect_folder")),
      progressCallback(std::move(callback)),
      progressUserValue(userValue),
      decoderLookup(std::move(lookup)) {
    // Has to be done before sub-folders are made or other threads reach the folders, because
    // exchanging the mutex pointer is itself unguarded.
    rootFolder->SetMapMutex(treeMutex);
    secondFolder->SetMapMutex(treeMutex);
}

LocalResourceManager::~LocalResourceManager() {
    // A load still running at shutdown ends at its next task instead of decoding everything.
    stopRequested = true;
    {
        // Holding this mutex keeps the loader alive during the call: RunLoad needs the same mutex
        // to withdraw its pointer before it destroys the loader.
        std::lock_guard<std::mutex> guard(activeLoaderMutex);
        if (activeLoader) activeLoader->WakeWaiters();
    }
    // The worker uses this object's members, so it must have ended before they are destroyed.
    // Destroying a std::thread that is still joinable would also terminate the process.
    std::lock_guard<std::mutex> guard(workerSlotMutex);
    if (worker.joinable()) worker.join();
}

// Only the root folder is written; the second folder's content is not part of the saved list.
rapidjson::Value LocalResourceManager::Serialize(rapidjson::Document& document) {
    rapidjson::Value object(rapidjson::kObjectType);
    if (rootFolder) object.AddMember("RootFolder", rootFolder->Serialize(document), document.GetAllocator());
    return object;
}

// Answers true even when there was nothing to read. A value that is not an object, or that lacks
// "RootFolder", leaves the pending entries as they were.
bool LocalResourceManager::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject() || !rootFolder) return true;
    const auto member = value.FindMember("RootFolder");
    if (member != value.MemberEnd()) rootFolder->Unserialize(member->value);
    return true;
}

// The answer depends on whether the root folder holds pending entries afterwards, not on what Load
// returns. The entries become part of the tree later, when LoadLocalResMap runs.
bool LocalResourceManager::LoadResourceList(const std::string& path) {
    if (!rootFolder) return false;
    Load(path);
    return !rootFolder->GetPendingEntries().empty();
}

// Registers the pack under its resource's uuid and puts an entry for it into the folder, a null
// folder meaning the root. A null pack or a folder of another type throws before anything is
// changed. The event's flag tells receivers whether the pack was new to the map.
std::shared_ptr<ProjectResource> LocalResourceManager::AddResource(std::shared_ptr<PackResource> pack,
                                                                   std::shared_ptr<Cell> folder, bool notify,
                                                                   std::string uuid) {
    if (!pack)
        throw ResourceException("invalid resource", "LocalResourceManager::AddResource", "ResourceList",
                                __LINE__);
    std::shared_ptr<LocalResourceFolder> target =
        folder ? std::dynamic_pointer_cast<LocalResourceFolder>(folder) : rootFolder;
    if (!target) {
        throw ResourceException("the folder is not a local resource folder",
                                "LocalResourceManager::AddResource", "ResourceList", __LINE__);
    }
    const std::string key = pack->GetResource()->GetUuid();
    bool isNew = false;
    {
        // The first pack registered for a uuid wins. A later one with the same uuid is swapped for
        // the mapped pack, so entries in different folders share it. The lock ends before the
        // folder is touched, because the folder takes its own map mutex.
        std::lock_guard<std::mutex> guard(mapMutex);
        auto found = packs.find(key);
        if (found == packs.end()) {
            packs.emplace(key, pack);
            isNew = true;
        } else {
            pack = found->second;
        }
    }
    std::shared_ptr<ProjectResource> shortcut = target->AddResource(pack, uuid);
    if (notify) {
        auto event = std::make_shared<ManagerEvent>(ManagerEvent::ResourceAdded);
        event->cell = shortcut;
        event->flag = isNew;
        SendEvent(event);
    }
    return shortcut;
}

// Works in three steps: collect the packs of the given cells, remove or hide the cells, then drop
// the packs that no entry refers to any longer. The packs must be collected first, since removal
// detaches entries from them and empties folders.
void LocalResourceManager::RemoveResources(std::vector<std::shared_ptr<Cell>> cells,
                                           std::shared_ptr<Cell> currentFolder) {
    if (cells.empty()) return;
    std::vector<std::shared_ptr<PackResource>> removedPacks;
    for (const std::shared_ptr<Cell>& cell : cells) {
        if (!cell) continue;
        if (cell->GetType() == "LocalResourceFolder") {
            for (const std::shared_ptr<Cell>& child : cell->GetCells()) {
                if (auto pack = PackOf(child)) removedPacks.push_back(std::move(pack));
            }
        } else if (auto pack = PackOf(cell)) {
            removedPacks.push_back(std::move(pack));
        }
    }

    bool folderRemoved = false;
    // A null folder or one without an owner stands for the root. Otherwise the folder is looked up
    // by its path, and if it is not registered no cell is removed, though the event is still sent.
    if (!currentFolder || !currentFolder->GetOwner()) {
        RemoveCells(rootFolder, cells, false);
    } else if (std::shared_ptr<LocalResourceFolder> shown =
                   rootFolder->FindFolder(currentFolder->GetPath())) {
        RemoveCells(shown, cells, false);
        if (shown->GetCount() == 0) {
            // A sub-folder that lost its last entry goes too, and the event then names this folder
            // in place of the single cells.
            RemoveCells(rootFolder, {currentFolder}, true);
            folderRemoved = true;
        }
    }

    auto event = std::make_shared<ManagerEvent>(ManagerEvent::ResourcesRemoved);
    // True marks a removal asked for through RemoveResources; RunCheck sends the same event with
    // false.
    event->flag = true;
    for (const std::shared_ptr<PackResource>& pack : removedPacks) {
        // Entries that were merely hidden because their pack is in use were not detached from it,
        // so such a pack stays mapped and a later load still recognises its file.
        if (!pack || pack->HasShortcuts()) continue;
        const std::string key = pack->GetResource()->GetUuid();
        std::shared_ptr<PackResource> mapped;
        {
            std::lock_guard<std::mutex> guard(mapMutex);
            auto found = packs.find(key);
            // Two removed entries can share a pack. The first pass erases it and the second finds
            // nothing here, so its path is reported once.
            if (found == packs.end()) continue;
            mapped = std::move(found->second);
            packs.erase(found);
        }
        event->paths.push_back(mapped->GetResource()->GetFullPath());
    }
    if (folderRemoved) {
        event->cells = {currentFolder};
    } else {
        event->cells = std::move(cells);
    }
    SendEvent(event);
}

// Removes the cells from the folder, or hides those whose pack is in use unless force is set.
// Packs stay in the pack map; the callers drop them afterwards. A cell may also lie in a
// sub-folder of the given folder, as happens when the missing-file check passes the root.
void LocalResourceManager::RemoveCells(const std::shared_ptr<LocalResourceFolder>& folder,
                                       const std::vector<std::shared_ptr<Cell>>& cells, bool force) {
    if (!folder) return;
    for (const std::shared_ptr<Cell>& cell : cells) {
        if (!cell) continue;
        const std::string type = cell->GetType();
        if (type == "LocalResourceFolder") {
            auto subFolder = std::dynamic_pointer_cast<LocalResourceFolder>(cell);
            if (!subFolder) continue;
            // Stays true while no child had to be kept. With three entries of which one is in use
            // and no force, two are removed, one is hidden, and the folder is hidden instead of
            // removed.
            bool all = true;
            for (const std::shared_ptr<Cell>& child : subFolder->GetCells()) {
                auto entry = std::dynamic_pointer_cast<ProjectResource>(child);
                if (!entry) continue;
                if (!entry->IsPackInUse() || force) {
                    std::shared_ptr<PackResource> pack = entry->GetPackResource();
                    // Detaching the entry is what lets the caller's HasShortcuts test see that the
                    // pack is no longer referred to.
                    if (pack) pack->RemoveShortcut(entry);
                    subFolder->Remove(entry);
                    if (pack) subFolder->ForgetResource(pack->GetResource()->GetUuid());
                } else {
                    // The hidden entry keeps its place in the folder's lookup map, so adding the
                    // same resource again can revive it.
                    entry->SetVisible(false, true);
                    all = false;
                }
            }
            if (all) {
                // The lookup by path is dropped together with the cell; otherwise FindFolder could
                // still return a folder that is no longer in the tree while something else keeps
                // it alive.
                folder->ForgetFolder(subFolder->GetPath());
                folder->Remove(subFolder);
            } else {
                subFolder->SetVisible(false, true);
            }
        } else if (type == "LocalResource") {
            auto entry = std::dynamic_pointer_cast<ProjectResource>(cell);
            if (!entry) continue;
            if (entry->IsPackInUse() && !force) {
                entry->SetVisible(false, true);
                continue;
            }
            std::shared_ptr<PackResource> pack = entry->GetPackResource();
            if (pack) pack->RemoveShortcut(entry);
            // The owner is read before the removal below, because it decides which folder's map
            // and which folder's children the entry is taken from.
            std::shared_ptr<Cell> owner = entry->GetOwner();
            auto ownerFolder = std::dynamic_pointer_cast<LocalResourceFolder>(owner);
            // An entry is registered with the folder that holds it, so it is forgotten there; the
            // given folder is used when the owner is not a local resource folder.
            if (pack) (ownerFolder ? ownerFolder : folder)->ForgetResource(pack->GetResource()->GetUuid());
            if (!owner || owner == folder) {
                folder->Remove(entry);
            } else if (ownerFolder) {
                ownerFolder->Remove(entry);
                if (ownerFolder->GetCount() == 0) {
                    // Forgotten as well: a later load must make a new folder, not find this one.
                    folder->ForgetFolder(ownerFolder->GetPath());
                    folder->Remove(ownerFolder);
                }
            }
        }
    }
}

// Entries let go of their packs before the map drops its own references. No event is sent from
// here, and a running load is not stopped.
void LocalResourceManager::Clear() {
    rootFolder->ForgetAll();
    {
        std::lock_guard<std::mutex> guard(mapMutex);
        packs.clear();
    }
    secondFolder->ForgetAll();
}

// Returns without waiting for the load to end. Entries already added stay in the tree.
void LocalResourceManager::StopLoading() {
    LOG_INFO("stop loading");
    // Set before the waiters are woken: they test this flag on waking and would go back to sleep
    // if it were still false.
    stopRequested = true;
    std::lock_guard<std::mutex> guard(activeLoaderMutex);
    if (activeLoader) activeLoader->WakeWaiters();
}

// Once this has returned with null, no stop request can reach the old loader, so it must be called
// before that loader is destroyed.
void LocalResourceManager::SetActiveLoader(LoadManager* loader) {
    std::lock_guard<std::mutex> guard(activeLoaderMutex);
    activeLoader = loader;
}

void LocalResourceManager::SendEvent(const std::shared_ptr<ManagerEvent>& event) {
    eventSender->Send(event);
}

// The returned pointer is a shared one, so the pack stays usable even if another thread erases it
// from the map right after the lock ends.
std::shared_ptr<PackResource> LocalResourceManager::FindPack(const std::string& resourceUuid) {
    std::lock_guard<std::mutex> guard(mapMutex);
    auto found = packs.find(resourceUuid);
    return found == packs.end() ? nullptr : found->second;
}

size_t LocalResourceManager::GetPackCount() {
    std::lock_guard<std::mutex> guard(mapMutex);
    return packs.size();
}

// Runs the body on the one worker thread. The caller is blocked until the previous body has
// finished, and a call from the worker itself throws, since a thread cannot join itself.
void LocalResourceManager::StartWorker(std::function<void()> body) {
    if (workerId.load() == std::this_thread::get_id()) {
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "the resource list's worker thread cannot wait for itself");
    }
    // Held across both the join and the start, so two callers cannot replace the thread at the
    // same time.
    std::lock_guard<std::mutex> guard(workerSlotMutex);
    if (worker.joinable()) worker.join();
    {
        std::lock_guard<std::mutex> idle(idleMutex);
        // Set before the thread exists, so a WaitWorkerIdle right after this call cannot return
        // before the body has run.
        workerBusy = true;
    }
    try {
        worker = std::thread([this, body = std::move(body)] {
            workerId = std::this_thread::get_id();
            try {
                body();
            } catch (...) {
                // The bodies catch their own failures; nothing may end the process from here.
                LOG_ERROR("the resource list's worker thread ended by an exception");
            }
            // Cleared by the thread itself, because the system may give the same id to a later
            // thread, which would then be taken for the worker.
            workerId = std::thread::id();
            std::lock_guard<std::mutex> idle(idleMutex);
            workerBusy = false;
            idleChanged.notify_all();
        });
    } catch (...) {
        // The thread could not be started, so nobody else would reset the flag and waiters would
        // sit out their whole timeout. The rethrow lets the load functions release their loading
        // flag.
        std::lock_guard<std::mutex> idle(idleMutex);
        workerBusy = false;
        idleChanged.notify_all();
        throw;
    }
}

// True when the worker is idle in time, at once if nothing runs; false on timeout. Idle means that
// the body is done, while the thread itself may still need joining.
bool LocalResourceManager::WaitWorkerIdle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(idleMutex);
    return idleChanged.wait_for(lock, timeout, [this] { return !workerBusy; });
}

void LocalResourceManager::LoadFiles(std::vector<std::string> files, int32_t maxWidth, int32_t maxHeight,
                                     std::shared_ptr<Cell> targetFolder, bool keepSubfolders,
                                     ProgressCallback callback, void* userValue) {
    bool idle = false;
    // Of several callers at once exactly one gets past this exchange; the others return without a
    // report, an exception or a queued request.
    if (!loading.compare_exchange_strong(idle, true)) return;
    LoadRequest request;
    request.fromFiles = true;
    request.files = std::move(files);
    request.maxWidth = maxWidth;
    request.maxHeight = maxHeight;
    request.targetFolder = std::move(targetFolder);
    request.keepSubfolders = keepSubfolders;
    request.callback = std::move(callback);
    request.userValue = userValue;
    try {
        // Reset before the worker starts, so a StopLoading that arrives after this line counts for
        // the new load.
        stopRequested = false;
        StartWorker([this, request = std::move(request)]() mutable { RunLoad(std::move(request)); });
    } catch (...) {
        // RunLoad clears the flag at its end, but it never ran if starting failed. Without this
        // line every later load would be refused.
        loading = false;
        throw;
    }
}

// Loads the pending entries that were read earlier. The path is only tested for being empty; the
// list file is not opened here.
void LocalResourceManager::LoadLocalResMap(std::string listPath, int32_t maxWidth, int32_t maxHeight,
                                           ProgressCallback callback, void* userValue) {
    bool idle = false;
    if (!loading.compare_exchange_strong(idle, true)) return;
    try {
        stopRequested = false;
        std::vector<LoadListEntry> entries;
        if (rootFolder && !listPath.empty()) entries = rootFolder->GetPendingEntries();
        // Nothing to load: the flag is released and the callback hears nothing, not even a start.
        if (entries.empty()) {
            loading = false;
            return;
        }
        LoadRequest request;
        request.fromFiles = false;
        request.entries = std::move(entries);
        request.maxWidth = maxWidth;
        request.maxHeight = maxHeight;
        request.callback = std::move(callback);
        request.userValue = userValue;
        StartWorker([this, request = std::move(request)]() mutable { RunLoad(std::move(request)); });
    } catch (...) {
        loading = false;
        throw;
    }
}

// The body of a load on the worker thread: report the start, expand the list, sort it into tasks,
// collect the results, report the end. A stopped load also ends with LoadFinished and DONE; a
// failed one ends with EXCEPTION and sends no LoadFinished.
void LocalResourceManager::RunLoad(LoadRequest request) {
    LoadingResourceProgress progress(request.callback, request.userValue);
    std::unique_ptr<LoadManager> loader;
    std::string failure;
    try {
        progress.SetStatus(ProgressBase::START);
        progress.SetStep(Step::None);
        Report(progress);

        const std::vector<LoadListEntry> entries =
            request.fromFiles ? ExpandLoadList(std::move(request.files), request.targetFolder,
                                               request.keepSubfolders, rootFolder)
                              : std::move(request.entries);
        progress.SetProgress(0, CountOf(entries.size()));
        progress.SetStep(Step::Added);
        Report(progress);

        loader = std::make_unique<LoadManager>(decoderLookup);
        progress.SetStatus(ProgressBase::PROGRESSING);
        // Numbers the entries across both phases. With five entries, of which one has too long a
        // path and one from a saved list is already known, those two use 1 and 2 and the three
        // tasks get 3, 4 and 5 of 5.
        int32_t counter = 1;
        ClassifyEntries(request, entries, progress, *loader, counter);

        // From here on the queue stays as it is, so a stop may wake its waiters.
        SetActiveLoader(loader.get());
        loader->Start();
        CollectResults(request, progress, *loader, counter);

        loader->Stop();
        // Cleared before the event goes out, so receivers of LoadFinished find the manager ready
        // for another load. Starting it on this very thread is still refused by StartWorker.
        loading = false;
        SendEvent(std::make_shared<ManagerEvent>(ManagerEvent::LoadFinished));
        progress.SetStatus(ProgressBase::DONE);
        Report(progress);
    } catch (const std::exception& e) {
        failure = e.what();
        // An empty string means success below, so an exception without text must be given some.
        if (failure.empty()) failure = "unknown exception";
    } catch (...) {
        failure = "unknown exception";
    }
    SetActiveLoader(nullptr);
    if (!failure.empty()) {
        LOG_WARN("resource loading failed: %s", failure.c_str());
        try {
            // A second failure while cleaning up is swallowed, so that the loading flag is still
            // released and the first failure still reported.
            if (loader) loader->Stop();
        } catch (...) {
        }
        loading = false;
        progress.SetStatus(ProgressBase::EXCEPTION);
        progress.SetMessage(failure);
        Report(progress);
    }
    // Destroyed last, after the pointer was withdrawn, so a concurrent stop cannot touch a dead
    // loader.
    loader.reset();
}

// Sorts the entries: a directory gets a folder in the tree, a file not yet known gets a task, and
// the rest are reported or just counted. Folders that are found or created do not advance the
// counter, so the last number can stay below the total.
void LocalResourceManager::ClassifyEntries(LoadRequest& request, const std::vector<LoadListEntry>& entries,
                                           LoadingResourceProgress& progress, LoadManager& loader,
                                           int32_t& counter) {
    const int32_t total = CountOf(entries.size());
    auto reportEntry = [&](const std::string& path, int32_t step) {
        progress.SetFilePath(path);
        progress.SetProgress(counter, total);
        ++counter;
        progress.SetStep(step);
        Report(progress);
    };
    std::set<std::string> usedFolders;
    for (const LoadListEntry& entry : entries) {
        // Collects the folders that own at least one entry. For "/a/b", "/a/c" and "/a/b/1.png"
        // owned by "/a/b", the set holds "/a/b" alone, so "/a/b" gets a folder and "/a/c" is
        // reported as empty.
        if (!entry.second.empty()) usedFolders.insert(entry.second);
    }
    const bool targetIsRoot = !request.targetFolder || request.targetFolder == rootFolder;

    for (const LoadListEntry& entry : entries) {
        const std::string& path = entry.first;
        if (path.size() > kMaxLoadPathLength) {
            reportEntry(path, Step::PathTooLong);
            continue;
        }
        // Saved paths may have gone since they were written. For chosen files the same case shows
        // up when the key is made.
        if (!request.fromFiles && !diropt::Exists(path)) {
            reportEntry(path, Step::FileMissing);
            continue;
        }
        if (diropt::IsDirectory(path)) {
            if (usedFolders.count(path) == 0) {
                reportEntry(path, Step::EmptyFolder);
            } else if (std::shared_ptr<LocalResourceFolder> folder = rootFolder->FindFolder(path)) {
                // A folder hidden by an earlier removal is shown again instead of being made
                // twice.
                if (!folder->IsVisible()) folder->SetVisible(true, true);
            } else if (targetIsRoot || !request.fromFiles) {
                std::shared_ptr<LocalResourceFolder> made = rootFolder->AddFolder(path, 0);
                progress.SetStep(Step::FolderCreated);
                Report(progress);
                // The kind stays open until CollectResults accepts the first picture for this
                // folder, which also triggers its FolderAdded event.
                made->SetKindSettled(false);
            }
            continue;
        }
        // Folders have no file key here, so the key is made for files only; a file that vanished
        // since it was chosen is reported and the rest still loads.
        std::string key;
        try {
            key = MakeFileSizeKey(path);
        } catch (const std::exception& e) {
            LOG_WARN("cannot read %s: %s", path.c_str(), e.what());
            reportEntry(path, Step::FileMissing);
            continue;
        }
        bool known = false;
        {
            std::lock_guard<std::mutex> guard(mapMutex);
            // Works because packs are mapped by their resource's uuid, which has to equal this
            // key. Packs are added later, during collection, so the same file listed twice gets
            // two tasks, and AddResource then joins both on one pack.
            known = packs.count(key) != 0;
        }
        if (!known) {
            loader.AddTask(std::make_unique<LoadTask>(path, entry.second, key));
        } else if (request.fromFiles) {
            reportEntry(path, Step::Existing);
        } else {
            // A known file from a saved list is counted without a report, whereas a chosen one is
            // reported as existing.
            progress.SetProgress(counter, total);
            ++counter;
        }
    }
}

// Waits for the tasks one after another in list order, so the tree is filled in that order even if
// a later task finishes first. Folders and entries are thus changed on this thread, not by the
// loader.
void LocalResourceManager::CollectResults(LoadRequest& request, LoadingResourceProgress& progress,
                                          LoadManager& loader, int32_t& counter) {
    int32_t total = 0;
    progress.GetProgress(nullptr, &total);
    auto target =
        request.fromFiles ? std::dynamic_pointer_cast<LocalResourceFolder>(request.targetFolder) : nullptr;
    for (const std::unique_ptr<LoadTask>& task : loader.GetTasks()) {
        task->WaitFinished([this] { return stopRequested.load(); });
        // A stop also drops results that are finished but not yet collected.
        if (stopRequested.load()) break;
        progress.SetFilePath(task->GetPath());
        progress.SetProgress(counter, total);
        ++counter;
        const int32_t state = task->GetState();
        if (state == LoadTask::Fail) {
            // A failure without a message is counted but not reported.
            if (!task->GetMessage().empty()) {
                progress.SetStep(task->GetFailureStep());
                progress.SetMessage(task->GetMessage());
                Report(progress);
            }
            continue;
        }
        if (state != LoadTask::Succeed && state != LoadTask::Loaded) continue;

        // The folder is chosen in three steps: the one registered for the task's folder path, then
        // the caller's target, then the root.
        std::shared_ptr<LocalResourceFolder> folder = rootFolder->FindFolder(task->GetFolderPath());
        if (!folder) folder = target;
        if (!folder) folder = rootFolder;
        if (!folder) {
            throw ResourceException(
                FormatString("cannot found resource list (%s)", task->GetFolderPath().c_str()),
                "LocalResourceManager::LoadFiles", "ResourceList", __LINE__);
        }
        const std::shared_ptr<PackResource>& pack = task->GetPack();
        const ResourceType type = pack->GetResource()->GetType();
        if (type == kResourceImage && LoadManager::FitsLimits(pack, request.maxWidth, request.maxHeight)) {
            const std::string note = pack->GetResource()->ImportNote();
            progress.SetStep(note.empty() ? Step::Added : Step::AddedWithNote);
            if (!note.empty()) progress.SetMessage(note);
            Report(progress);
            // The first accepted picture gives the folder its kind. FolderAdded is sent before
            // AddResource sends ResourceAdded, so receivers learn of the folder before its first
            // entry. If no picture is accepted, the event is not sent.
            if (!folder->IsKindSettled()) {
                folder->SetFolderType(type);
                folder->SetKindSettled(true);
                auto event = std::make_shared<ManagerEvent>(ManagerEvent::FolderAdded);
                event->folder = folder;
                SendEvent(event);
            }
            AddResource(pack, folder, true, "");
        } else if (type == kResourceImage) {
            // A picture beyond the limits is reported with its size and not added to the tree or
            // the pack map.
            progress.SetStep(Step::ResolutionExceeded);
            progress.SetMessage(DescribeSideLimit(pack, request.maxWidth, request.maxHeight));
            Report(progress);
        } else {
            progress.SetStep(Step::Unsupported);
            Report(progress);
        }
    }
}

// Loads sample files on the calling thread and returns when they are done or a stop is requested.
// There are no progress reports and no LoadFinished, and failures are logged rather than thrown.
// It shares the loading flag, so it does nothing while another load runs.
void LocalResourceManager::LoadPrefFiles(std::vector<std::string> files, int32_t maxWidth,
                                         int32_t maxHeight) {
    bool idle = false;
    if (!loading.compare_exchange_strong(idle, true)) return;
    std::unique_ptr<LoadManager> loader;
    try {
        // Thrown inside the try, so a call from the worker ends in the log and the loading flag is
        // still released.
        if (workerId.load() == std::this_thread::get_id()) {
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                    "the resource list's worker thread cannot wait for itself");
        }
        {
            std::lock_guard<std::mutex> guard(workerSlotMutex);
            // A missing-file check does not hold the loading flag and may still be running; it has
            // to end before the tree is changed here.
            if (worker.joinable()) worker.join();
        }
        stopRequested = false;
        loader = std::make_unique<LoadManager>(decoderLookup);
        for (std::string path : files) {
            // Done on a copy of the path, before the key is made and the task created, so both use
            // forward slashes.
            ReplaceChar('\\', '/', path);
            std::string key;
            try {
                key = MakeFileSizeKey(path);
            } catch (const std::exception& e) {
                // One missing sample does not keep the others away.
                LOG_WARN("sample %s skipped: %s", path.c_str(), e.what());
                continue;
            }
            std::shared_ptr<PackResource> known = FindPack(key);
            if (!known) {
                loader->AddTask(std::make_unique<LoadTask>(path, "", key));
                continue;
            }
            std::shared_ptr<ProjectResource> entry = rootFolder->FindResource(key);
            // The pack can be known while the root has no entry for it, or while a registered
            // entry is no longer among the root's children; in both cases an entry is added.
            if (!entry || rootFolder->Find(entry) < 0) {
                // The new wrapper just carries the resource: AddResource exchanges it for the pack
                // already mapped under that uuid.
                AddResource(std::make_shared<PackResource>(known->GetResource()), rootFolder, true, "");
            }
        }
        SetActiveLoader(loader.get());
        loader->Start();
        for (const std::unique_ptr<LoadTask>& task : loader->GetTasks()) {
            task->WaitFinished([this] { return stopRequested.load(); });
            if (stopRequested.load()) break;
            const int32_t state = task->GetState();
            if (state != LoadTask::Succeed && state != LoadTask::Loaded) continue;
            const std::shared_ptr<PackResource>& pack = task->GetPack();
            if (pack->GetResource()->GetType() != kResourceImage ||
                !LoadManager::FitsLimits(pack, maxWidth, maxHeight)) {
                continue;
            }
            // Marks the pack before its entry is added; a folder leaves entries with preferred
            // packs out of the saved list.
            pack->SetPreferred(true);
            std::shared_ptr<LocalResourceFolder> folder = rootFolder->FindFolder(task->GetFolderPath());
            AddResource(pack, folder ? folder : rootFolder, false, "");
        }
        SetActiveLoader(nullptr);
        loader->Stop();
    } catch (const std::exception& e) {
        LOG_WARN("loading the sample files failed: %s", e.what());
    } catch (...) {
        LOG_WARN("loading the sample files failed");
    }
    // Needed when an exception skipped the same call above; the loader must not stay published
    // once this function returns.
    SetActiveLoader(nullptr);
    try {
        if (loader) loader->Stop();
    } catch (...) {
    }
    loading = false;
}

// Uses the worker slot but not the loading flag, so a check asked for during a load is not
// refused: the caller waits in StartWorker until that load has ended.
void LocalResourceManager::CheckMissingResources(std::vector<std::string> paths, bool isFolder,
                                                 ProgressCallback callback, void* userValue) {
    StartWorker(
        [this, paths = std::move(paths), isFolder, callback = std::move(callback), userValue]() mutable {
            RunCheck(std::move(paths), isFolder, std::move(callback), userValue);
        });
}

// Folders are found by their registered path, files by the full path of their resource. The search
// covers the root's children and the children of its sub-folders, and gives null when nothing
// matches.
std::shared_ptr<Cell> LocalResourceManager::FindMissingCell(const std::string& path, bool isFolder) {
    if (isFolder) return rootFolder->FindFolder(path);
    std::shared_ptr<Cell> match;
    const auto matches = [&path](const std::shared_ptr<Cell>& cell) {
        std::shared_ptr<PackResource> pack = PackOf(cell);
        return pack && pack->GetResource()->GetFullPath() == path;
    };
    rootFolder->ForEach([&](const std::shared_ptr<Cell>& child) {
        if (std::dynamic_pointer_cast<LocalResourceFolder>(child)) {
            child->ForEach([&](const std::shared_ptr<Cell>& grandchild) {
                // Returning true goes on to the next cell, false ends this walk at the match.
                if (!matches(grandchild)) return true;
                match = grandchild;
                return false;
            });
            return true;
        }
        if (!matches(child)) return true;
        match = child;
        return false;
    });
    return match;
}

// Takes the given paths as missing without looking at the disk itself, and removes their cells
// even if the packs are in use.
void LocalResourceManager::RunCheck(std::vector<std::string> paths, bool isFolder, ProgressCallback callback,
                                    void* userValue) {
    try {
        std::vector<std::shared_ptr<Cell>> found;
        for (const std::string& path : paths) {
            if (std::shared_ptr<Cell> cell = FindMissingCell(path, isFolder))
                found.push_back(std::move(cell));
        }
        // If no path matches a cell, the check ends without any report or event.
        if (found.empty()) return;

        MissResourceProgress progress(std::move(callback), userValue);
        progress.SetStatus(ProgressBase::START);
        Report(progress);

        // Collected before RemoveCells empties the folders; afterwards their entries could no
        // longer be reached through them.
        std::vector<std::shared_ptr<ProjectResource>> entries;
        for (const std::shared_ptr<Cell>& cell : found) {
            if (cell->GetType() == "LocalResourceFolder") {
                for (const std::shared_ptr<Cell>& child : cell->GetCells()) {
                    if (auto entry = std::dynamic_pointer_cast<ProjectResource>(child))
                        entries.push_back(entry);
                }
                rootFolder->ForgetFolder(cell->GetPath());
            } else if (auto entry = std::dynamic_pointer_cast<ProjectResource>(cell)) {
                entries.push_back(entry);
            }
        }
        RemoveCells(rootFolder, found, true);

        auto event = std::make_shared<ManagerEvent>(ManagerEvent::ResourcesRemoved);
        for (const std::shared_ptr<ProjectResource>& entry : entries) {
            std::shared_ptr<PackResource> pack = entry->GetPackResource();
            if (!pack) continue;
            const std::string key = pack->GetResource()->GetUuid();
            std::shared_ptr<PackResource> mapped;
            {
                std::lock_guard<std::mutex> guard(mapMutex);
                auto mappedEntry = packs.find(key);
                // An entry whose pack was already dropped by an earlier one adds no second path.
                if (mappedEntry == packs.end()) continue;
                mapped = std::move(mappedEntry->second);
                packs.erase(mappedEntry);
            }
            event->paths.push_back(mapped->GetResource()->GetFullPath());
        }

        progress.SetStatus(ProgressBase::DONE);
        // Passes on every path that was asked about, including those that matched no cell.
        progress.SetMissingPaths(std::move(paths));
        Report(progress);

        event->cells = std::move(found);
        event->flag = false;
        SendEvent(event);
    } catch (const std::exception& e) {
        LOG_WARN("missing-resource check ended: %s", e.what());
    } catch (...) {
        LOG_WARN("missing-resource check ended by an unknown exception");
    }
}
