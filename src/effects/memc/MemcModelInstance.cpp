/*
 * Loads the interpolation model in the background and keeps its state for the whole process. Load
 * marks the state as loading and starts LoadingRoutine, which tries the processor and each
 * supported device and then publishes loaded or failed; Release takes a loaded model back to idle.
 * The slow loading runs without mMutex, so callers of Load need not wait for it.
 */
#include "src/effects/memc/MemcModelInstance.h"

#include <string>
#include <system_error>

#include "src/gl/frames/NCNN/GlobalINcnnInstance.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SecureThread.h"

std::shared_ptr<IMemcModelInstance> MemcModelInstance::Instance() {
    static std::shared_ptr<MemcModelInstance> instance =
        std::make_shared<MemcModelInstance>(GlobalINcnnInstance());
    return instance;
}

MemcModelInstance::MemcModelInstance(std::shared_ptr<INcnnInstance> binding, Clock clock,
                                     ThreadStarter starter)
    : mBinding(std::move(binding)), mClock(std::move(clock)), mStarter(std::move(starter)) {
    if (!mClock) mClock = [] { return std::chrono::steady_clock::now(); };
    if (!mStarter) mStarter = [](std::function<void()> routine) { std::thread(std::move(routine)).detach(); };
    // Unsupported is final: Load refuses it, and no other step here leaves that state.
    mStatus = mBinding && mBinding->CheckDevice() ? kIdle : kUnsupported;
}

bool MemcModelInstance::Load() {
    std::lock_guard lock(mMutex);
    const int status = mStatus.load();
    if (status == kLoading || status == kUnsupported) return false;
    if (status == kLoaded) return true;
    // After a failure the effect asks on every frame: wait out the back-off first.
    if (status == kFailed && mClock() < mRetryAt) return false;
    mStatus = kLoading;
    LOG_DEBUG("[MemcModelInstance]MEMC model loading...");
    try {
        auto self = shared_from_this();
        // The captured pointer keeps this object alive for the detached thread. Load still holds
        // mMutex here, so a routine that finishes early waits at its own lock until Load returns.
        mStarter([self] { self->LoadingRoutine(); });
    } catch (const std::exception& e) {
        mStatus = kFailed;
        mRetryAt = mClock() + mBackOff;
        // Doubled after use, so each further failure waits longer, up to the limit. A successful
        // load resets it.
        mBackOff = std::min(mBackOff * 2, kLongestBackOff);
        LOG_ERROR("[MemcModelInstance]MEMC model loading thread could not start: %s", e.what());
        return false;
    }
    return true;
}

void MemcModelInstance::LoadingRoutine() {
    SetThreadName("MEMC MODEL LOADING");
    // Nothing else loads the library or its Vulkan context: do it before the first model load.
    std::call_once(mLibraryOnce, [this] {
        const bool loaded = mBinding->LoadDynamicLibrary();
        LOG_INFO("[MemcModelInstance]extension library %s", loaded ? "loaded" : "could not be loaded");
        if (loaded && mBinding->IsSupportVulkan()) mBinding->InitializeVulkanContext();
    });
    const std::string path = diropt::CurrentPath() + "/model/" + "film";
    std::shared_ptr<VkDeviceInfoList> devices = mBinding->GetVkDeviceInfos();
    const int count = devices ? static_cast<int>(devices->size()) : 0;
    mLoadedAny = false;
    // Starts at -1, the processor, so two devices give -1, 0 and 1. One success is enough for the
    // loaded state, even if others fail.
    for (int i = -1; i < count; ++i) {
        if (i >= 0 && !(*devices)[i].supported) {
            LOG_WARN(
                "[MemcModelInstance]GlobalINcnnInstance()->LoadMEMC(%s, %d) failed, Because this GPU Vulkan "
                "Version too low.",
                path.c_str(), i);
            continue;
        }
        if (mBinding->LoadMEMC(path, i)) {
            mLoadedAny = true;
            LOG_DEBUG("[MemcModelInstance]GlobalINcnnInstance()->LoadMEMC(%s, %d) success", path.c_str(), i);
        } else {
            LOG_WARN("[MemcModelInstance]GlobalINcnnInstance()->LoadMEMC(%s, %d) failed", path.c_str(), i);
        }
    }
    std::lock_guard lock(mMutex);
    int expected = kLoading;
    const bool any = mLoadedAny.load();
    if (mStatus.compare_exchange_strong(expected, any ? kLoaded : kFailed)) {
        if (any) {
            mBackOff = kFirstBackOff;
        } else {
            mRetryAt = mClock() + mBackOff;
            mBackOff = std::min(mBackOff * 2, kLongestBackOff);
        }
    }
}

// Acts only on a loaded model, so a call during loading returns false and leaves the routine
// alone. If the library refuses, the state stays loaded.
bool MemcModelInstance::Release() {
    std::lock_guard lock(mMutex);
    if (mStatus.load() == kLoaded && mBinding && mBinding->ReleaseMEMC()) {
        LOG_DEBUG("[MemcModelInstance]GlobalINcnnInstance()->ReleaseMEMC() success");
        mStatus = kIdle;
        return true;
    }
    LOG_WARN("[MemcModelInstance]GlobalINcnnInstance()->ReleaseMEMC() failed");
    return false;
}
