#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QObject>

class EglGLDevice;
class GLDevice;
class GlobalOpenGL;

// Makes GL devices on the GUI thread, where widgets must be made. The GUI thread keeps a stock of 50
// spare hidden devices (or has a thread of the creator's build it, see SetBackgroundStocking); a
// worker takes a spare at once or, when the stock is empty, has the GUI thread build one. A worker
// never waits without limit: after the request time-out it logs an error and makes the hidden device
// itself (EGL contexts can be made on any thread).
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
    // Ends background stocking for the rest of the process and waits for its thread: the owner of
    // the spares is going.
    void StopStocking();
    // The creator when one was made, else null; never makes one.
    static DeviceCreator* Existing();

    // The process's creator, made on the calling thread by the first call.
    static DeviceCreator* Instance();

    EglGLDevice* CreateDevice(GlobalOpenGL* owner, bool offscreen);
    Q_INVOKABLE void create();
    Q_INVOKABLE void restock();

    size_t SpareCount();
    // Whether a worker waits for the GUI thread to build its device.
    bool HasPendingRequest();
    void SetRequestTimeout(std::chrono::milliseconds timeout);
    // Whether the calling thread is the one that made the first device without owner.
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
    void ServePendingLocked();
    void PostRestockLocked();
    // Starts the stocking thread unless it runs.
    void StartStockingLocked();
    void Stock();

    std::mutex mMutex;
    std::condition_variable mCondition;
    std::shared_ptr<Request> mRequest;
    std::thread::id mGuiThreadId;
    std::vector<EglGLDevice*> mSpares;
    GlobalOpenGL* mSpareOwner = nullptr;
    bool mRestockPosted = false;
    bool mBackgroundStocking = false;
    // The stocking thread runs (it clears the flag under the lock as its last step).
    bool mStocking = false;
    bool mStopStocking = false;
    std::thread mStocker;
    std::chrono::milliseconds mTimeout{5000};
    int mSpareCount = kSpareCount;
    int mRestockLevel = kRestockLevel;
};

// The entry point every owner makes its devices with. A request for the Direct3D presenting device
// gives no device: that presenter does not exist on this platform.
GLDevice* CreateGLDevice(GlobalOpenGL* owner, bool offscreen, bool swapChain);
