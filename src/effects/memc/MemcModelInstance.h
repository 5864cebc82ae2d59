#pragma once
// Loads the frame interpolation model into the `extension` library once per process, on every usable
// device, on a thread of its own ("MEMC MODEL LOADING"); rendering never waits for it. A failed
// loading is retried only after a back-off (1 s, doubling to 60 s), not on every frame.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "src/effects/memc/IMemcModelInstance.h"

class INcnnInstance;

class MemcModelInstance final : public IMemcModelInstance,
                                public std::enable_shared_from_this<MemcModelInstance> {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Starts `routine` on a new detached thread; throws std::system_error when it cannot.
    using ThreadStarter = std::function<void(std::function<void()> routine)>;

    enum Status { kUnsupported = -1, kIdle = 0, kLoading = 1, kLoaded = 2, kFailed = 3 };
    static constexpr std::chrono::seconds kFirstBackOff{1};
    static constexpr std::chrono::seconds kLongestBackOff{60};

    // The process-wide instance over the process-wide binding, made on the first call.
    static std::shared_ptr<IMemcModelInstance> Instance();

    // Status 0 when the binding answers CheckDevice, else -1 (also without a binding).
    explicit MemcModelInstance(std::shared_ptr<INcnnInstance> binding, Clock clock = nullptr,
                               ThreadStarter starter = nullptr);

    bool Load() override;
    bool Release() override;
    int GetStatus() override { return mStatus.load(); }

private:
    void LoadingRoutine();

    std::shared_ptr<INcnnInstance> mBinding;
    Clock mClock;
    ThreadStarter mStarter;
    std::atomic<bool> mLoadedAny{true};
    std::atomic<int> mStatus{kIdle};
    std::mutex mMutex;
    // Guarded by mMutex: when a failed loading may be retried, and the wait after the next failure.
    std::chrono::steady_clock::time_point mRetryAt{};
    std::chrono::seconds mBackOff{kFirstBackOff};
    std::once_flag mLibraryOnce;
};
