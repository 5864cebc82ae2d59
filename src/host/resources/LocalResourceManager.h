#pragma once
// The owner of the local files behind the image list: the root folder of the resource tree (the
// only folder saved, as localRes.json), an unsaved second folder, the lookup map that gives every
// file one PackResource however many entries point to it, the event sender through which the
// image list learns of every change, and one worker thread on which loads and missing-file checks
// run one at a time. Events are sent synchronously on the thread that makes the change (during a
// load, the worker thread); listeners move them to their own thread.
//
// Locks: the lookup map has its own mutex; the folders' lookup maps share one more (held only around
// each map operation). Neither is held while an event is sent or a cell's lock is awaited.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/model/pluginitems/ProgressBase.h"
#include "src/host/resources/DecoderLookup.h"
#include "src/host/resources/LoadList.h"
#include "src/foundation/utils/Serialization.h"

class Cell;
class EventManager;
class LoadManager;
class LoadingResourceProgress;
class LocalResourceFolder;
class LocalResourceManagerEventParams;
class PackResource;
class ProjectResource;

class LocalResourceManager : public SerializationBase {
public:
    // The callback and user value are kept for the application; the manager's own reports go to
    // the callbacks given with each load or check. Decoders are found through `lookup`.
    LocalResourceManager(ProgressCallback callback, void* userValue, DecoderLookup lookup);
    LocalResourceManager(const LocalResourceManager&) = delete;
    LocalResourceManager& operator=(const LocalResourceManager&) = delete;
    // Asks a running load to stop and joins the worker thread.
    ~LocalResourceManager() override;

    // {"RootFolder": the root folder's saved list}.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Hands "RootFolder" to the root folder, which fills its pending entries.
    bool Unserialize(const rapidjson::Value& value) override;
    // Adds the pack to the folder (empty: the root), reusing the pack already mapped for its
    // resource uuid; with notify sends ResourceAdded (flag: the pack was new). Null pack:
    // ResourceException "invalid resource".
    virtual std::shared_ptr<ProjectResource> AddResource(std::shared_ptr<PackResource> pack,
                                                         std::shared_ptr<Cell> folder, bool notify,
                                                         std::string uuid);
    // Removes the user's selection (entries and folders) shown in `currentFolder` and sends one
    // ResourcesRemoved with the paths whose packs nothing uses any more. An empty list does nothing.
    virtual void RemoveResources(std::vector<std::shared_ptr<Cell>> cells,
                                 std::shared_ptr<Cell> currentFolder);
    // Reserved; no meaning yet.
    virtual std::shared_ptr<void> GetReserved() { return {}; }

    // Takes the cells out of the tree below `folder` (entries in use are hidden instead unless
    // `force`); a folder left empty by the removal of its last entry goes too, with its path.
    void RemoveCells(const std::shared_ptr<LocalResourceFolder>& folder,
                     const std::vector<std::shared_ptr<Cell>>& cells, bool force);

    std::shared_ptr<LocalResourceFolder> GetRootFolder() const { return rootFolder; }
    std::shared_ptr<EventManager> GetEventSender() const { return eventSender; }
    // Reads the file into the root folder's pending entries; true when there is at least one.
    // The errors of SerializationBase::Load pass.
    bool LoadResourceList(const std::string& path);
    // Empties the tree and the lookup map without an event.
    void Clear();
    // Ends the result phase of a running load at the next task.
    void StopLoading();
    bool IsLoading() const { return loading.load(); }

    // Loads the chosen files and folders on the worker thread into `targetFolder` (empty: the
    // root), reporting every entry through a LoadingResourceProgress. Dropped while a load runs.
    void LoadFiles(std::vector<std::string> files, int32_t maxWidth, int32_t maxHeight,
                   std::shared_ptr<Cell> targetFolder, bool keepSubfolders, ProgressCallback callback,
                   void* userValue);
    // Loads the root folder's pending entries (read by LoadResourceList from `listPath`).
    void LoadLocalResMap(std::string listPath, int32_t maxWidth, int32_t maxHeight, ProgressCallback callback,
                         void* userValue);
    // Loads the sample files on this thread, silently, marking their packs preferred.
    void LoadPrefFiles(std::vector<std::string> files, int32_t maxWidth, int32_t maxHeight);
    // Starts a check for vanished files (or folders, with isFolder) on the worker thread, after the
    // load or check now running there.
    void CheckMissingResources(std::vector<std::string> paths, bool isFolder, ProgressCallback callback,
                               void* userValue);
    // Waits until the worker thread has nothing to do; false after the time-out.
    bool WaitWorkerIdle(std::chrono::milliseconds timeout);

    // The lookup map's pack for a resource uuid, and its size.
    std::shared_ptr<PackResource> FindPack(const std::string& resourceUuid);
    size_t GetPackCount();

    const ProgressCallback& GetProgressCallback() const { return progressCallback; }
    void* GetProgressUserValue() const { return progressUserValue; }

private:
    struct LoadRequest;

    // Joins the finished worker and starts `body` on a new one. Refuses (std::system_error,
    // resource deadlock) a call from the worker thread itself.
    void StartWorker(std::function<void()> body);
    void RunLoad(LoadRequest request);
    void RunCheck(std::vector<std::string> paths, bool isFolder, ProgressCallback callback, void* userValue);
    void ClassifyEntries(LoadRequest& request, const std::vector<LoadListEntry>& entries,
                         LoadingResourceProgress& progress, LoadManager& loader, int32_t& counter);
    void CollectResults(LoadRequest& request, LoadingResourceProgress& progress, LoadManager& loader,
                        int32_t& counter);
    std::shared_ptr<Cell> FindMissingCell(const std::string& path, bool isFolder);
    void SetActiveLoader(LoadManager* loader);
    void SendEvent(const std::shared_ptr<LocalResourceManagerEventParams>& event);

    std::mutex mapMutex;
    std::mutex workerSlotMutex;
    std::thread worker;
    std::atomic<std::thread::id> workerId{};
    std::mutex idleMutex;
    std::condition_variable idleChanged;
    bool workerBusy = false;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> loading{false};
    std::shared_ptr<EventManager> eventSender;
    std::shared_ptr<std::mutex> treeMutex;
    std::shared_ptr<LocalResourceFolder> rootFolder;
    std::map<std::string, std::shared_ptr<PackResource>> packs;
    std::shared_ptr<LocalResourceFolder> secondFolder;
    ProgressCallback progressCallback;
    void* progressUserValue = nullptr;
    const DecoderLookup decoderLookup;
    std::mutex activeLoaderMutex;
    LoadManager* activeLoader = nullptr;
};
