#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QObject>
#include <QPointer>

class EglGLDevice;
class GLDevice;
class GlobalOpenGL;

// Makes GL devices on the GUI thread (the thread that made the creator), where widgets must be made;
// a main context (a device without owner) is made on whichever thread asks. The GUI thread keeps a
// stock of 50 spare hidden devices (or has a thread of the creator's build it, see
// SetBackgroundStocking); a worker takes a spare at once or, when the stock is empty, has the GUI
// thread build one. A worker never waits without limit: after the request time-out it logs an error
// and makes the hidden device itself (EGL contexts can be made on any thread). The GUI thread can
// also have its own next devices made by that thread ahead (HoldForGuiThread), so that it answers its
// events while their contexts are made.
class DeviceCreator : public QObject {
    Q_OBJECT
public:
    static constexpr int kSpareCount = 50;
    // Below this many spares, a worker that takes one has the stock rebuilt.
    static constexpr int kRestockLevel = 10;

    // Changes the stock size and restock level. Tests keep the stock small: every spare is a context,
    // and a software renderer makes contexts slowly.
    void SetSpareStock(int count, int restockLevel);
    int SpareStock();
    // With background stocking a thread of the creator's own builds the stock (hidden devices may be
    // made on any thread) instead of the GUI thread inside the request that empties it, so the
    // start-up's paints and events never wait for it; workers that find no spare meanwhile are served
    // by the GUI thread as usual. Off by default: a program whose GUI thread may wait for a worker
    // before its loop runs needs the stock at once.
    void SetBackgroundStocking(bool background);
    // Holds the spares back (or lets them go): while held, no spare is made, and the hold ends by
    // itself once the GUI thread has taken every device held for it (HoldForGuiThread) or a worker
    // finds no spare. A start-up holds them so that fifty contexts are not made while its window is
    // built and its player takes its own.
    void HoldBackSpares(bool hold);
    bool SparesHeldBack();
    // Ends background stocking for the rest of the process and waits for its thread: the owner of
    // the spares is going.
    void StopStocking();
    // Has the creator's thread make `count` hidden devices of `owner` and hold them for the GUI
    // thread's next requests of that owner, then calls `ready` on the GUI thread (queued, also when
    // they are held already; never once `receiver` is gone). A held device serves a hidden request
    // as it is and an on-screen one with its context (the widget and its window surface are made on
    // the GUI thread, the costly context not). Workers never take held devices. With no receiver the
    // devices are only made. The spares are then stocked for that owner as well, after the held ones,
    // when stocking runs in the background. GUI thread only when there is a receiver.
    void HoldForGuiThread(GlobalOpenGL* owner, int count, QObject* receiver, std::function<void()> ready);
    // Stocks the spares of `owner` as the GUI thread's first request with an owner does (by the
    // creator's thread with background stocking, else at once), unless there are spares or they are
    // being made. GUI thread only, unless stocking runs in the background.
    void StockSpares(GlobalOpenGL* owner);
    // A hidden device made at once on the calling thread, without the stock and without the GUI
    // thread (EGL contexts may be made on any thread): for a thread that needs its device before the
    // GUI thread's event loop runs.
    GLDevice* CreateHiddenDeviceHere(GlobalOpenGL* owner);
    size_t HeldCount();
    // Tests: called on the creator's thread before each device it makes for the GUI thread, so a
    // test can keep the making going while it looks at the GUI thread. Null: none.
    void SetHeldDeviceHook(std::function<void()> hook);
    // How many GL contexts the GUI thread has made itself, the main device's among them.
    int GuiThreadContexts() const { return mGuiThreadContexts.load(); }
    // The creator when one was made, else null; never makes one.
    static DeviceCreator* Existing();

    // The process's creator, made on the calling thread by the first call: that thread is its GUI
    // thread from then on.
    static DeviceCreator* Instance();
    // Opens the process's EGL display on the platform its devices use, which loads the GL driver, on
    // the calling thread and before any device; whether it is usable. The first device opens it too.
    static bool OpenDisplay();

    EglGLDevice* CreateDevice(GlobalOpenGL* owner, bool offscreen);
    Q_INVOKABLE void create();
    Q_INVOKABLE void restock();

    size_t SpareCount();
    // Whether a worker waits for the GUI thread to build its device.
    bool HasPendingRequest();
    void SetRequestTimeout(std::chrono::milliseconds timeout);
    // Whether the calling thread is the one that made the creator.
    bool IsGuiThread();

private:
    struct Request {
        GlobalOpenGL* owner = nullptr;
        bool offscreen = true;
        EglGLDevice* device = nullptr;
        bool served = false;
    };

    DeviceCreator() = default;
    static EglGLDevice* NewDevice(GlobalOpenGL* owner, bool offscreen);
    void StockSparesLocked(GlobalOpenGL* owner);
    // NewDevice on the GUI thread, counted.
    EglGLDevice* NewGuiDevice(GlobalOpenGL* owner, bool offscreen);
    // A held device of that owner, made into the kind asked for; null when none is held.
    EglGLDevice* TakeHeldLocked(GlobalOpenGL* owner, bool offscreen);
    // Posts the waiting `ready` calls once the held devices are all there.
    void NotifyHeldLocked();
    void ServePendingLocked();
    void PostRestockLocked();
    // Starts the stocking thread unless it runs.
    void StartStockingLocked();
    // Ends the spares' hold and has them stocked as they would have been.
    void ReleaseSparesLocked();
    void Stock();

    std::mutex mMutex;
    std::condition_variable mCondition;
    std::shared_ptr<Request> mRequest;
    std::thread::id mGuiThreadId;
    std::vector<EglGLDevice*> mSpares;
    GlobalOpenGL* mSpareOwner = nullptr;
    bool mRestockPosted = false;
    bool mBackgroundStocking = false;
    bool mSparesHeldBack = false;
    // The stocking thread runs (it clears the flag under the lock as its last step).
    bool mStocking = false;
    bool mStopStocking = false;
    std::thread mStocker;
    std::chrono::milliseconds mTimeout{5000};
    // Devices made ahead for the GUI thread, how many it asked for, and who waits for them.
    std::vector<EglGLDevice*> mHeld;
    GlobalOpenGL* mHeldOwner = nullptr;
    size_t mHeldWanted = 0;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> mHeldWaiters;
    std::function<void()> mHeldDeviceHook;
    std::atomic<int> mGuiThreadContexts{0};
    int mSpareCount = kSpareCount;
    int mRestockLevel = kRestockLevel;
};

// The entry point every owner makes its devices with. A request for the Direct3D presenting device
// gives no device: that presenter does not exist on this platform.
GLDevice* CreateGLDevice(GlobalOpenGL* owner, bool offscreen, bool swapChain);
