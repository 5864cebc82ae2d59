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
// spare hidden devices; a worker takes a spare at once or, when the stock is empty, has the GUI thread
// build one. A worker never waits without limit: after the request time-out it logs an error and makes
// the hidden device itself (EGL contexts can be made on any thread).
class DeviceCreator : public QObject {
    Q_OBJECT
public:
    static constexpr int kSpareCount = 50;
    // Below this many spares, a worker that takes one asks the GUI thread to restock.
    static constexpr int kRestockLevel = 10;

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

    std::mutex mMutex;
    std::condition_variable mCondition;
    std::shared_ptr<Request> mRequest;
    std::thread::id mGuiThreadId;
    std::vector<EglGLDevice*> mSpares;
    GlobalOpenGL* mSpareOwner = nullptr;
    bool mRestockPosted = false;
    std::chrono::milliseconds mTimeout{5000};
};

// The entry point every owner makes its devices with. A request for the Direct3D presenting device
// gives no device: that presenter does not exist on this platform.
GLDevice* CreateGLDevice(GlobalOpenGL* owner, bool offscreen, bool swapChain);
