/*
 * Runs the application's start-up and keeps what it makes reachable through one process-wide
 * instance. Init loads the settings, then initPluginEnvironment hands the longer part to
 * RunLoading on its own thread, which makes the resource manager, then the plug-in manager, and
 * loads the plug-ins. The two managers and the settings are stored under membersMutex, so getters
 * may run beside the loading. GetDecodersForExtension goes through the stored instance, so it
 * finds decoders only after SetInstance and once RunLoading has stored the plug-in manager.
 */
#include "src/host/plugins/CNuvrelData.h"

#include <exception>
#include <thread>
#include <utility>

#include "src/host/plugins/AppPluginManager.h"
#include "src/host/plugins/ApplicationException.h"
#include "src/model/pluginitems/ApplicationInitProgress.h"
#include "src/model/pluginitems/PluginLoadingProgress.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/base/text/IEffectPlugin.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/JsonConfigurations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SettingsSchema.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

struct InstanceSlot {
    std::mutex mutex;
    std::shared_ptr<CNuvrelData> instance;
};

InstanceSlot& TheInstance() {
    static InstanceSlot slot;
    return slot;
}

// Notifies without letting a throwing receiver end the loading thread.
void NotifyQuietly(const ProgressBase& progress) {
    // Used on the failure paths of RunLoading: an exception leaving the thread's function would
    // end the process through std::terminate.
    try {
        progress.Notify();
    } catch (const std::exception& e) {
        LOG_WARN("start-up progress receiver threw: %s", e.what());
    } catch (...) {
        LOG_WARN("start-up progress receiver threw");
    }
}

}  // namespace

// BuiltinPluginLibraries also registers the effect makers, so that happens here even when
// SetStaticPluginLibraries replaces the list later.
CNuvrelData::CNuvrelData() : staticLibraries(BuiltinPluginLibraries()) {}

CNuvrelData::~CNuvrelData() = default;

void CNuvrelData::SetInstance(std::shared_ptr<CNuvrelData> instance) {
    InstanceSlot& slot = TheInstance();
    std::lock_guard<std::mutex> guard(slot.mutex);
    // A pointer that is not kept stays in the parameter, which is destroyed after the guard, so
    // its last reference is also dropped outside the lock.
    if (!slot.instance) slot.instance = std::move(instance);
}

void CNuvrelData::ClearInstance() {
    std::shared_ptr<CNuvrelData> dropped;
    InstanceSlot& slot = TheInstance();
    {
        std::lock_guard<std::mutex> guard(slot.mutex);
        dropped = std::move(slot.instance);
    }
    // Released outside the lock: destroying the data root destroys its plug-in manager, whose
    // plug-ins may look the instance up.
}

std::shared_ptr<CNuvrelData> CNuvrelData::GetInstance() {
    InstanceSlot& slot = TheInstance();
    std::lock_guard<std::mutex> guard(slot.mutex);
    return slot.instance;
}

void CNuvrelData::Init(const std::string& folder) {
    dataFolder = folder;
    const std::string settingsPath = folder + "/config.json";
    std::shared_ptr<CJsonConfigurations> store = CJsonConfigurations::Create();
    if (!store) {
        throw ApplicationException("failed to load the configuration file", "CNuvrelData::Init",
                                   "cnuvreldata", __LINE__);
    }
    {
        // The store is kept before it is loaded: when Load fails below, the exception leaves but
        // GetConfigurations already hands out this store.
        std::lock_guard<std::mutex> guard(membersMutex);
        configurations = store;
    }
    if (!store->Load(settingsPath)) {
        throw ApplicationException(
            FormatString("failed to load configuration file (%s)", settingsPath.c_str()), "CNuvrelData::Init",
            "cnuvreldata", __LINE__);
    }
    // A store written before versions were recorded names a model folder of the old layout.
    if (store->GetString("CurVersionNum", "").empty()) store->Remove(SettingsSchema::ModelPath().name);
    // A hand-edited value of another kind is replaced, not kept beside the version.
    store->Overwrite("CurVersionNum", [&] { return store->SetString("CurVersionNum", "1.0"); });
}

void CNuvrelData::SetStaticPluginLibraries(std::vector<StaticPluginLibrary> libraries) {
    staticLibraries = std::move(libraries);
}

void CNuvrelData::initPluginEnvironment(ProgressCallback callback, void* userValue) {
    if (!preLoad()) {
        loadingStarted = false;
        return;
    }
    // The thread holds the data root through self and the state separately, so it can still signal
    // its end when dropping self destroys the data root.
    std::shared_ptr<CNuvrelData> self = shared_from_this();
    std::shared_ptr<LoadingState> state = loadingState;
    // Set before the thread exists; set from inside it, a WaitLoadingFinished called right after
    // this method could still read false and return at once.
    state->SetRunning(true);
    std::thread thread;
    try {
        thread = std::thread([self, state, callback = std::move(callback), userValue]() mutable {
            self->RunLoading(std::move(callback), userValue);
            self.reset();
            state->SetRunning(false);
        });
    } catch (...) {
        // No thread will ever clear the flag in this case, and a waiter would block for good.
        state->SetRunning(false);
        throw;
    }
    loadingStarted = true;
    thread.detach();
    if (prepareBesideLoading()) return;
    // The caller gave up: nothing may outlive it on the loading thread (its reports reach the caller's
    // objects), so this waits however long the loading takes.
    std::unique_lock<std::mutex> lock(state->mutex);
    // When the thread has already ended, the condition is true at once and the missed notification
    // does not matter.
    state->changed.wait(lock, [&state] { return !state->running; });
    // Written only after the thread has ended, since RunLoading sets the flag to true on success
    // and could otherwise overwrite this.
    loadingStarted = false;
}

bool CNuvrelData::WaitLoadingFinished(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(loadingState->mutex);
    // The condition is tested before the first wait, so a time-out of zero simply asks for the
    // current state.
    return loadingState->changed.wait_for(lock, timeout, [this] { return !loadingState->running; });
}

void CNuvrelData::LoadingState::SetRunning(bool value) {
    // Changing the flag under the waiters' mutex keeps a waiter from missing the change between
    // its test and its sleep.
    std::lock_guard<std::mutex> guard(mutex);
    running = value;
    changed.notify_all();
}

void CNuvrelData::RunLoading(ProgressCallback callback, void* userValue) {
    ApplicationInitProgress progress(callback, userValue);
    std::shared_ptr<AppPluginManager> manager;
    // The manager outlives this thread: its reports must not reach the record on this stack then.
    struct DetachReports {
        // A reference, because the manager is assigned further down; it is still null when
        // initEnvironment refuses. This guard is declared after the progress record, so it is
        // destroyed first and detaches while that record still exists.
        std::shared_ptr<AppPluginManager>& manager;
        ~DetachReports() {
            if (manager) manager->SetProgressCallback(nullptr, nullptr);
        }
    } detachReports{manager};

    std::string failure;
    try {
        progress.SetStatus(ProgressBase::START);
        // Not the quiet form: a receiver that throws here stops the start-up, and the handlers
        // below turn that into an EXCEPTION report.
        progress.Notify();

        if (!initEnvironment()) {
            progress.SetStatus(ProgressBase::EXCEPTION);
            // Tells this outcome from a thrown failure, which leaves the flag alone and carries a
            // message instead.
            progress.environmentReady = false;
            NotifyQuietly(progress);
            return;
        }

        {
            std::lock_guard<std::mutex> guard(membersMutex);
            // Drops the manager of an earlier run before the new one is made, so this object does
            // not hold both.
            resourceManager.reset();
        }
        // Can be made ahead of the plug-in manager because the lookup asks for that manager at
        // each call, not now.
        auto resources = std::make_shared<LocalResourceManager>(callback, userValue, DataRootDecoderLookup());
        {
            std::lock_guard<std::mutex> guard(membersMutex);
            resourceManager = resources;
        }

        manager = std::make_shared<AppPluginManager>(staticLibraries);
        if (!manager) {
            throw ApplicationException("failed to create plugin manager", "CNuvrelData::RunLoading",
                                       "cnuvreldata", __LINE__);
        }
        {
            std::lock_guard<std::mutex> guard(membersMutex);
            // Stored before anything is loaded, so decoder lookups made during the loading already
            // reach this manager; other threads may see it partly filled.
            pluginManager = manager;
        }
        manager->SetProgressCallback(
            [&progress](const ProgressBase* report, void*) {
                progress.SetStatus(ProgressBase::PROGRESSING);
                // The cast gives null for a report of another type, which then passes on without a
                // sub-progress.
                progress.SetSubProgress(dynamic_cast<const PluginLoadingProgress*>(report));
                progress.Notify();
                const bool answer = progress.Notify();
                // The report dies when the manager's call returns.
                progress.SetSubProgress(nullptr);
                return answer;
            },
            nullptr);

        // The callback has to be set before this call, or the manager's START report would reach
        // nobody.
        manager->BeginLoading();
        manager->InitStaticPlugin();
        manager->EndLoading();

        loadSamples();

        std::shared_ptr<CNuvrelData> self = shared_from_this();
        manager->GetBuildInEffectManager().ForEach([self](const std::string&, IEffectPlugin* plugin) {
            if (plugin == nullptr) return;
            // Making each item once also sets up what the plug-in keeps for the process.
            for (const std::string& id : plugin->GetResourceIds()) plugin->CreateResource(id);
        });

        loadingStarted = true;
        progress.SetStatus(ProgressBase::DONE);
        progress.Notify();
        return;
    } catch (const BvException& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    // An exception's text may be empty; the receiver and the log still get a reason.
    if (failure.empty()) failure = "unknown exception";
    progress.SetStatus(ProgressBase::EXCEPTION);
    progress.SetMessage(failure);
    NotifyQuietly(progress);
    LOG_INFO("init progress catch exception: %s", failure.c_str());
}

std::weak_ptr<CConfigurations> CNuvrelData::GetConfigurations() const {
    std::lock_guard<std::mutex> guard(membersMutex);
    // Callers get a weak pointer and must lock it for each use; the data root's own reference
    // keeps the store alive.
    return configurations;
}

std::shared_ptr<AppPluginManager> CNuvrelData::GetPluginManager() const {
    std::lock_guard<std::mutex> guard(membersMutex);
    return pluginManager;
}

DecoderPluginManagerInterface* CNuvrelData::GetDecoderManager() const {
    std::lock_guard<std::mutex> guard(membersMutex);
    // The lock covers only this lookup, not later use of the raw pointer. A caller that needs the
    // registry for longer should hold GetPluginManager's result meanwhile.
    return pluginManager ? &pluginManager->GetDecoderManager() : nullptr;
}

std::shared_ptr<LocalResourceManager> CNuvrelData::GetLocalResourceManager() const {
    std::lock_guard<std::mutex> guard(membersMutex);
    return resourceManager;
}

DecoderLookup DataRootDecoderLookup() {
    // Captures nothing, so the resource manager that keeps this function holds no reference back
    // to the data root and no ownership cycle arises.
    return [](const std::string& extension) { return GetDecodersForExtension(extension); };
}

std::vector<IDecoderPlugin*> GetDecodersForExtension(const std::string& extension) {
    std::shared_ptr<CNuvrelData> data = CNuvrelData::GetInstance();
    if (!data) return {};
    // The local shared pointers keep both objects alive during the lookup, but not for the decoder
    // pointers returned from it.
    std::shared_ptr<AppPluginManager> manager = data->GetPluginManager();
    if (!manager) return {};
    return manager->GetDecoderManager().GetDecoders(extension);
}
