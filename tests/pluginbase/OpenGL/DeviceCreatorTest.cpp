#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "GLTestSupport.h"
#include "pluginbase/OpenGL/DeviceCreator.h"
#include "pluginbase/OpenGL/EglGLDevice.h"
#include "pluginbase/OpenGL/GlobalOpenGL.h"

namespace {

// Runs the GUI thread's event loop until the flag is set.
void PumpUntil(const std::atomic<bool>& flag) {
    while (!flag.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The devices a test made; deleted at its end like a holder of devices would.
class OwnedDevices {
public:
    GLDevice* Add(GLDevice* device) {
        std::lock_guard<std::mutex> lock(mMutex);
        mDevices.emplace_back(device);
        return device;
    }

private:
    std::mutex mMutex;
    std::vector<std::unique_ptr<GLDevice>> mDevices;
};

}  // namespace

TEST(DeviceCreator, SparesServeWorkersAndTheGuiThreadServesTheRest) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();  // the main device fixes the GUI thread
    DeviceCreator* creator = DeviceCreator::Instance();
    ASSERT_TRUE(creator->IsGuiThread());
    OwnedDevices owned;

    // The first request with an owner on the GUI thread stocks its spares and makes one more.
    GLDevice* own = owned.Add(CreateGLDevice(&global, true, false));
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isValid());
    EXPECT_EQ(creator->SpareCount(), static_cast<size_t>(creator->SpareStock()));
    // While spares remain, the GUI thread builds exactly one new device.
    owned.Add(CreateGLDevice(&global, true, false));
    EXPECT_EQ(creator->SpareCount(), static_cast<size_t>(creator->SpareStock()));

    // Workers take the spares without the GUI thread's help (its event loop does not run meanwhile).
    std::atomic<int> taken{0};
    std::thread([&] {
        for (int i = 0; i < creator->SpareStock(); ++i) {
            GLDevice* device = owned.Add(CreateGLDevice(&global, true, false));
            if (device && device->isValid()) ++taken;
        }
    }).join();
    EXPECT_EQ(taken.load(), creator->SpareStock());
    EXPECT_EQ(creator->SpareCount(), 0u);

    // The next worker request is served by the GUI thread's event loop. That loop first runs the
    // restock posted above (a whole stock of devices), so the worker may wait long on a loaded machine.
    creator->SetRequestTimeout(std::chrono::seconds(60));
    LogCapture log;
    std::atomic<bool> done{false};
    GLDevice* beyond = nullptr;
    std::thread worker([&] {
        beyond = owned.Add(CreateGLDevice(&global, true, false));
        done = true;
    });
    // The event loop runs only once the request waits for it.
    while (!creator->HasPendingRequest() && !done.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(creator->HasPendingRequest());
    PumpUntil(done);
    worker.join();
    creator->SetRequestTimeout(std::chrono::milliseconds(5000));
    ASSERT_NE(beyond, nullptr);
    EXPECT_TRUE(beyond->isValid());
    EXPECT_FALSE(log.Contains("did not answer"));
    // The stock was refilled on the GUI thread once it ran low.
    QCoreApplication::processEvents();
    EXPECT_EQ(creator->SpareCount(), static_cast<size_t>(creator->SpareStock()));
}

TEST(DeviceCreator, WorkerRequestTimesOutInsteadOfDeadlocking) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    DeviceCreator* creator = DeviceCreator::Instance();
    OwnedDevices owned;
    owned.Add(CreateGLDevice(&global, true, false));  // stock the spares
    // A worker drains them while the GUI thread's event loop does not run (no restocking).
    std::thread([&] {
        while (creator->SpareCount() > 0) owned.Add(CreateGLDevice(&global, true, false));
    }).join();

    creator->SetRequestTimeout(std::chrono::milliseconds(200));
    LogCapture log;
    GLDevice* device = nullptr;
    // The GUI thread joins the worker without running its event loop: the worker must not hang.
    std::thread([&] { device = owned.Add(CreateGLDevice(&global, true, false)); }).join();
    creator->SetRequestTimeout(std::chrono::milliseconds(5000));
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isValid());
    EXPECT_TRUE(log.Contains("did not answer"));
    QCoreApplication::processEvents();  // the withdrawn request and the restock run now
}

TEST(DeviceCreator, BackgroundStockingLeavesTheGuiThreadFree) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    DeviceCreator* creator = DeviceCreator::Instance();
    OwnedDevices owned;
    owned.Add(CreateGLDevice(&global, true, false));
    QCoreApplication::processEvents();
    // A worker drains the stock while the GUI thread's event loop does not run.
    std::thread([&] {
        while (creator->SpareCount() > 0) owned.Add(CreateGLDevice(&global, true, false));
    }).join();

    creator->SetBackgroundStocking(true);
    // The GUI thread's request with the stock empty gives its device without building the stock.
    GLDevice* own = owned.Add(CreateGLDevice(&global, false, false));
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isValid());
    // The stock fills while the GUI thread's event loop does not run at all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (creator->SpareCount() < static_cast<size_t>(creator->SpareStock()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(creator->SpareCount(), static_cast<size_t>(creator->SpareStock()));
    GLDevice* spare = nullptr;
    std::thread([&] { spare = owned.Add(CreateGLDevice(&global, true, false)); }).join();
    ASSERT_NE(spare, nullptr);
    EXPECT_TRUE(spare->isValid());
    // Taking spares below the restock level starts the thread again.
    std::thread([&] {
        while (creator->SpareCount() > 0) owned.Add(CreateGLDevice(&global, true, false));
    }).join();
    while (creator->SpareCount() < static_cast<size_t>(creator->SpareStock()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(creator->SpareCount(), static_cast<size_t>(creator->SpareStock()));
    creator->SetBackgroundStocking(false);
}

TEST(DeviceCreator, WorkerAskingForAnOnScreenDeviceIsFatal) {
    GlobalOpenGL::Instance();
    LogCapture log;
    bool threw = false;
    std::thread([&] {
        try {
            CreateGLDevice(&GlobalOpenGL::Instance(), false, false);
        } catch (const std::runtime_error&) {
            threw = true;
        }
    }).join();
    EXPECT_TRUE(threw);
    EXPECT_TRUE(log.Contains("Can't create GLDevice in none gui threads."));
}

TEST(DeviceCreator, SwapChainDeviceDoesNotExistHere) {
    EXPECT_EQ(CreateGLDevice(&GlobalOpenGL::Instance(), true, true), nullptr);
}

TEST(DeviceCreator, NoPresentingDeviceOnlyAWarningAndNoDeviceReportsHdr) {
    LogCapture log;
    EXPECT_EQ(CreateGLDevice(&GlobalOpenGL::Instance(), false, true), nullptr);
    bool warned = false;
    for (const CLogRecord& r : log.Records()) warned |= r.level == LOGLEVEL_WARN;
    EXPECT_TRUE(warned);
    GLDevice* plain = GlobalOpenGL::Instance().AcquireDevice("PresentCheck", true);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isHdr());
    EXPECT_FALSE(plain->usesSwapChain());
    plain->Recycle();
}
