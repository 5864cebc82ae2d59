#include "src/gl/opengl/DeviceCreator.h"

#include <algorithm>
#include <atomic>

#include "src/gl/opengl/EglGLDevice.h"
#include "src/gl/opengl/EglWidgetDevice.h"
#include "src/foundation/utils/Logging.h"

namespace {

std::atomic<DeviceCreator*> madeCreator{nullptr};

}  // namespace

DeviceCreator* DeviceCreator::Instance() {
    // Lives to the end of the process: devices may be asked for until then, and a QObject must not be
    // destroyed after the application object is gone.
    static DeviceCreator* creator = [] {
        auto* made = new DeviceCreator();
        // The creator lives on this thread, which serves the workers' queued requests: the GUI thread.
        made->mGuiThreadId = std::this_thread::get_id();
        madeCreator = made;
        return made;
    }();
    return creator;
}

DeviceCreator* DeviceCreator::Existing() {
    return madeCreator.load();
}

EglGLDevice* DeviceCreator::NewDevice(GlobalOpenGL* owner, bool offscreen) {
    if (offscreen) return new EglGLDevice(owner);
    return new EglWidgetDevice(owner);
}

EglGLDevice* DeviceCreator::NewGuiDevice(GlobalOpenGL* owner, bool offscreen) {
    ++mGuiThreadContexts;
    return NewDevice(owner, offscreen);
}

EglGLDevice* DeviceCreator::TakeHeldLocked(GlobalOpenGL* owner, bool offscreen) {
    if (!owner || owner != mHeldOwner || mHeld.empty()) return nullptr;
    EglGLDevice* held = mHeld.back();
    mHeld.pop_back();
    if (mHeldWanted > 0) --mHeldWanted;
    if (mHeld.empty() && mHeldWanted == 0) ReleaseSparesLocked();
    if (offscreen) return held;
    // The window and its surface are made here; the context is the held device's.
    std::unique_ptr<EglGLDevice> donor(held);
    return new EglWidgetDevice(owner, donor.get());
}

void DeviceCreator::HoldForGuiThread(GlobalOpenGL* owner, int count, QObject* receiver,
                                     std::function<void()> ready) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (owner != mHeldOwner) {
        // Devices held for another owner share objects with the wrong context: they go.
        for (EglGLDevice* device : mHeld) delete device;
        mHeld.clear();
        mHeldWanted = 0;
        mHeldOwner = owner;
    }
    if (!mSpareOwner) mSpareOwner = owner;
    mHeldWanted = std::max(mHeldWanted, static_cast<size_t>(std::max(count, 0)));
    if (receiver && ready) mHeldWaiters.emplace_back(receiver, std::move(ready));
    if (mHeld.size() >= mHeldWanted || !owner) {
        NotifyHeldLocked();
        return;
    }
    StartStockingLocked();
}

void DeviceCreator::NotifyHeldLocked() {
    if (mHeldWaiters.empty()) return;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiters;
    waiters.swap(mHeldWaiters);
    // Through the creator, which lives on the GUI thread: the receivers are asked there whether
    // they still exist, where they are destroyed. The queued call alone owns the list, so the
    // callbacks and what they hold are released there too, never on the stocking thread.
    QMetaObject::invokeMethod(
        this,
        [waiters = std::move(waiters)] {
            for (const auto& [receiver, ready] : waiters) {
                if (receiver && ready) ready();
            }
        },
        Qt::QueuedConnection);
}

void DeviceCreator::SetHeldDeviceHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mMutex);
    mHeldDeviceHook = std::move(hook);
}

GLDevice* DeviceCreator::CreateHiddenDeviceHere(GlobalOpenGL* owner) {
    if (IsGuiThread()) ++mGuiThreadContexts;
    return NewDevice(owner, true);
}

size_t DeviceCreator::HeldCount() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mHeld.size();
}

size_t DeviceCreator::SpareCount() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSpares.size();
}

bool DeviceCreator::HasPendingRequest() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequest != nullptr;
}

void DeviceCreator::SetRequestTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard<std::mutex> lock(mMutex);
    mTimeout = timeout;
}

bool DeviceCreator::IsGuiThread() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mGuiThreadId == std::this_thread::get_id();
}

void DeviceCreator::ServePendingLocked() {
    if (mRequest && !mRequest->served) {
        if (!mRequest->device) mRequest->device = NewGuiDevice(mRequest->owner, mRequest->offscreen);
        mRequest->served = true;
        mRequest.reset();
        mCondition.notify_all();
    }
}

EglGLDevice* DeviceCreator::CreateDevice(GlobalOpenGL* owner, bool offscreen) {
    std::unique_lock<std::mutex> lock(mMutex);
    const bool onGuiThread = mGuiThreadId == std::this_thread::get_id();
    if (!owner) {
        // A main context (no owner: it owns the others) is made where it is asked for, hidden: the
        // program makes its own beside the main window's construction.
        if (!onGuiThread) {
            CHECK_FATAL(offscreen, "Can't create GLDevice in none gui threads.");
            lock.unlock();
            return NewDevice(owner, offscreen);
        }
        ServePendingLocked();
        return NewGuiDevice(owner, offscreen);
    }

    if (!onGuiThread) {
        CHECK_FATAL(offscreen, "Can't create GLDevice in none gui threads.");
        const auto deadline = std::chrono::steady_clock::now() + mTimeout;
        const auto timeoutMs = static_cast<int>(mTimeout.count());
        if (!mCondition.wait_until(lock, deadline, [this] { return !mRequest; })) {
            LOG_ERROR(
                "GL device request: the GUI thread answered no earlier request within %d ms; "
                "making the device on the calling thread",
                timeoutMs);
            lock.unlock();
            return NewDevice(owner, offscreen);
        }
        // A worker needs devices now: the spares wait no longer.
        if (mSpares.empty()) ReleaseSparesLocked();
        if (!mSpares.empty()) {
            EglGLDevice* device = mSpares.back();
            mSpares.pop_back();
            if (static_cast<int>(mSpares.size()) < mRestockLevel) {
                if (mBackgroundStocking)
                    StartStockingLocked();
                else
                    PostRestockLocked();
            }
            return device;
        }
        auto request = std::make_shared<Request>();
        request->owner = owner;
        request->offscreen = offscreen;
        mRequest = request;
        QMetaObject::invokeMethod(this, "create", Qt::QueuedConnection);
        if (mCondition.wait_until(lock, deadline, [&request] { return request->served; })) {
            return request->device;
        }
        // Withdrawn: the GUI thread no longer serves it, and the next waiter may go on.
        request->served = true;
        if (mRequest == request) mRequest.reset();
        mCondition.notify_all();
        LOG_ERROR(
            "GL device request: the GUI thread did not answer within %d ms; "
            "making the device on the calling thread",
            timeoutMs);
        lock.unlock();
        return NewDevice(owner, offscreen);
    }

    // The GUI thread never waits for a pending worker request (it is the one that serves them).
    ServePendingLocked();
    StockSparesLocked(owner);
    if (EglGLDevice* held = TakeHeldLocked(owner, offscreen)) return held;
    return NewGuiDevice(owner, offscreen);
}

void DeviceCreator::StockSparesLocked(GlobalOpenGL* owner) {
    if (!owner || !mSpares.empty() || mStocking) return;
    // Spares serve workers, which may only have hidden devices, so they are hidden whatever the GUI
    // thread asked for now.
    mSpareOwner = owner;
    if (mSparesHeldBack) return;
    if (mBackgroundStocking) {
        StartStockingLocked();
    } else {
        for (int i = 0; i < mSpareCount; ++i) mSpares.push_back(NewGuiDevice(owner, true));
    }
}

void DeviceCreator::StockSpares(GlobalOpenGL* owner) {
    std::lock_guard<std::mutex> lock(mMutex);
    StockSparesLocked(owner);
}

void DeviceCreator::SetSpareStock(int count, int restockLevel) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSpareCount = std::max(count, 0);
    mRestockLevel = std::clamp(restockLevel, 0, mSpareCount);
}

void DeviceCreator::SetBackgroundStocking(bool background) {
    std::lock_guard<std::mutex> lock(mMutex);
    mBackgroundStocking = background;
}

void DeviceCreator::HoldBackSpares(bool hold) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (hold) {
        mSparesHeldBack = true;
    } else {
        ReleaseSparesLocked();
    }
}

bool DeviceCreator::SparesHeldBack() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSparesHeldBack;
}

void DeviceCreator::ReleaseSparesLocked() {
    if (!mSparesHeldBack) return;
    mSparesHeldBack = false;
    if (!mSpareOwner || static_cast<int>(mSpares.size()) >= mSpareCount) return;
    if (mBackgroundStocking) {
        StartStockingLocked();
    } else {
        PostRestockLocked();
    }
}

void DeviceCreator::StopStocking() {
    std::thread stocker;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopStocking = true;
        stocker.swap(mStocker);
    }
    if (stocker.joinable()) stocker.join();
}

void DeviceCreator::StartStockingLocked() {
    if (mStocking || mStopStocking || (!mSpareOwner && !mHeldOwner)) return;
    // A thread that ended has cleared the flag as its last step: joining it under the lock is short.
    if (mStocker.joinable()) mStocker.join();
    mStocking = true;
    mStocker = std::thread([this] { Stock(); });
}

void DeviceCreator::Stock() {
    for (;;) {
        GlobalOpenGL* owner = nullptr;
        bool forGuiThread = false;
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // The GUI thread's held devices first: it waits for them, the workers have the GUI
            // thread to fall back on.
            if (!mStopStocking && mHeldOwner && mHeld.size() < mHeldWanted) {
                owner = mHeldOwner;
                forGuiThread = true;
                hook = mHeldDeviceHook;
            } else if (!mStopStocking && mBackgroundStocking && !mSparesHeldBack && mSpareOwner &&
                       static_cast<int>(mSpares.size()) < mSpareCount) {
                owner = mSpareOwner;
            } else {
                mStocking = false;
                return;
            }
        }
        if (hook) hook();
        // Outside the lock: workers take spares while the next one is made.
        EglGLDevice* device = NewDevice(owner, true);
        std::lock_guard<std::mutex> lock(mMutex);
        if (mStopStocking) {
            mStocking = false;
            delete device;
            return;
        }
        if (!forGuiThread) {
            mSpares.push_back(device);
        } else if (owner != mHeldOwner) {
            delete device;  // held for an owner asked for no longer
        } else {
            mHeld.push_back(device);
            if (mHeld.size() >= mHeldWanted) NotifyHeldLocked();
        }
    }
}

void DeviceCreator::PostRestockLocked() {
    if (mRestockPosted) return;
    mRestockPosted = true;
    QMetaObject::invokeMethod(this, "restock", Qt::QueuedConnection);
}

int DeviceCreator::SpareStock() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSpareCount;
}

void DeviceCreator::create() {
    std::lock_guard<std::mutex> lock(mMutex);
    ServePendingLocked();
}

void DeviceCreator::restock() {
    std::lock_guard<std::mutex> lock(mMutex);
    mRestockPosted = false;
    if (!mSpareOwner || mSparesHeldBack) return;
    if (static_cast<int>(mSpares.size()) >= mRestockLevel) return;
    if (mBackgroundStocking) {
        StartStockingLocked();
        return;
    }
    while (static_cast<int>(mSpares.size()) < mSpareCount) mSpares.push_back(NewGuiDevice(mSpareOwner, true));
}

bool DeviceCreator::OpenDisplay() {
    return EglGLDevice::OpenDisplay();
}

GLDevice* CreateGLDevice(GlobalOpenGL* owner, bool offscreen, bool swapChain) {
    if (swapChain) {
        LOG_WARN("No Direct3D swap-chain device on this platform; no presenting device is made.");
        return nullptr;
    }
    return DeviceCreator::Instance()->CreateDevice(owner, offscreen);
}
