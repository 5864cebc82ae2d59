#pragma once
// The application's data root: the settings store read from the data folder, the plug-in manager
// with the built-in plug-ins and the resource list's manager, and the start-up that makes them.
// The application derives its own class and fills in the three start-up hooks. One process-wide
// instance (the first one stored stays).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/host/plugins/AppHostServices.h"
#include "src/host/plugins/BuiltinPluginLibraries.h"
#include "src/model/pluginitems/ProgressBase.h"
#include "src/host/resources/DecoderLookup.h"

class AppPluginManager;
class CConfigurations;
class DecoderPluginManagerInterface;
class IDecoderPlugin;
class LocalResourceManager;

class CNuvrelData : public std::enable_shared_from_this<CNuvrelData> {
public:
    CNuvrelData();
    CNuvrelData(const CNuvrelData&) = delete;
    CNuvrelData& operator=(const CNuvrelData&) = delete;
    virtual ~CNuvrelData();

    // Keeps the pointer when no instance is kept yet; otherwise the first stays.
    static void SetInstance(std::shared_ptr<CNuvrelData> instance);
    static std::shared_ptr<CNuvrelData> GetInstance();
    // Drops the kept instance (a restart of the data root; tests), so the next SetInstance keeps its
    // pointer. The data root itself lives on while others hold it.
    static void ClearInstance();

    // Loads "<dataFolder>/config.json" into a new settings store. A store without "CurVersionNum"
    // loses "MODEL_PATH"; "CurVersionNum" becomes "1.0" (not saved). Throws ApplicationException.
    void Init(const std::string& dataFolder);

    // Runs preLoad here; when it agrees, the rest of the start-up runs on a detached loading thread
    // that reports START, PROGRESSING (the plug-in manager's reports), then DONE or EXCEPTION through
    // an ApplicationInitProgress, while prepareBesideLoading runs here. When that step fails, this
    // waits for the loading thread to end (its reports are for the caller to drop) and the start-up
    // counts as not started. Must be owned by a shared pointer.
    void initPluginEnvironment(ProgressCallback callback, void* userValue);

    // Waits until the loading thread has finished its work (whatever the outcome); true at once when
    // no loading thread was started. False after the time-out.
    bool WaitLoadingFinished(std::chrono::milliseconds timeout);
    bool IsLoadingStarted() const { return loadingStarted.load(); }

    // The libraries the plug-in manager initialises (by default those built into the program).
    // Set before initPluginEnvironment.
    void SetStaticPluginLibraries(std::vector<StaticPluginLibrary> libraries);

    std::weak_ptr<CConfigurations> GetConfigurations() const;
    std::shared_ptr<AppPluginManager> GetPluginManager() const;
    // The decoder registry, or null without a plug-in manager.
    DecoderPluginManagerInterface* GetDecoderManager() const;
    std::shared_ptr<LocalResourceManager> GetLocalResourceManager() const;
    const std::string& GetDataFolder() const { return dataFolder; }

protected:
    // On the calling thread before the loading thread; false stops the start-up silently.
    virtual bool preLoad() { return true; }
    // On the calling thread once the loading thread runs, beside it: work of the start-up that the
    // loading thread does not need (and that need not wait for it). False abandons the start-up.
    virtual bool prepareBesideLoading() { return true; }
    // First step on the loading thread; false ends the start-up with EXCEPTION.
    virtual bool initEnvironment() { return true; }
    // On the loading thread after the plug-ins are registered.
    virtual void loadSamples() {}

private:
    // Shared with the loading thread, which signals its end after dropping its reference to the
    // data root (so a waiter never races the root's destruction on that thread).
    struct LoadingState {
        std::mutex mutex;
        std::condition_variable changed;
        bool running = false;
        void SetRunning(bool value);
    };

    void RunLoading(ProgressCallback callback, void* userValue);

    std::atomic<bool> loadingStarted{false};
    std::string dataFolder;
    mutable std::mutex membersMutex;  // guards the three pointers below
    std::shared_ptr<CConfigurations> configurations;
    std::shared_ptr<AppPluginManager> pluginManager;
    std::shared_ptr<LocalResourceManager> resourceManager;
    std::vector<StaticPluginLibrary> staticLibraries;

    const std::shared_ptr<LoadingState> loadingState = std::make_shared<LoadingState>();
};

// The decoders for the extension from the instance's plug-in manager; empty without either.
std::vector<IDecoderPlugin*> GetDecodersForExtension(const std::string& extension);
// The resource list's way to its decoders: GetDecodersForExtension at the time of each lookup.
DecoderLookup DataRootDecoderLookup();
