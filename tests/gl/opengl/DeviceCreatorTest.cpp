#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QObject>

#include "GLTestSupport.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/gl/opengl/EglGLDevice.h"
#include "src/gl/opengl/EglWidgetDevice.h"
#include "src/gl/opengl/GlobalOpenGL.h"

namespace {

// Runs the GUI thread's event loop until `done` holds or a minute passes; the last answer.
bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// A small texture made on `device`, then the on-screen device shown: what a shared context must see.
GLuint TextureThenShow(GLDevice* device, QWidget* screen) {
    GLuint texture = 0;
    {
        GLEnvironment env(device);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glFinish();
    }
    screen->resize(120, 80);
    screen->show();
    QApplication::processEvents();
    return texture;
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

// A worker takes every spare while the GUI thread's event loop does not run (so nothing restocks
// them on the GUI thread meanwhile).
void DrainSpares(GlobalOpenGL& global, DeviceCreator& creator, OwnedDevices& owned) {
    std::thread([&] {
        while (creator.SpareCount() > 0) owned.Add(CreateGLDevice(&global, true, false));
    }).join();
}

}  // namespace

// The process's main context may be made on another thread (start-up makes it beside the main
// window's construction): the GUI thread stays the one that made the creator, serves the workers'
// requests and alone makes on-screen devices, whose contexts share the main context's objects.
// Each test runs in a process of its own, so the main context is made here first.
TEST(DeviceCreator, AMainContextMadeOnAnotherThreadLeavesTheGuiThreadTheCreators) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    DeviceCreator* creator = DeviceCreator::Instance();
    creator->SetSpareStock(2, 1);
    GlobalOpenGL* global = nullptr;
    bool guiThreadThere = true;
    std::thread([&] {
        global = &GlobalOpenGL::Instance();
        guiThreadThere = creator->IsGuiThread();
    }).join();
    ASSERT_NE(global->GetMainDevice(), nullptr);
    ASSERT_TRUE(global->GetMainDevice()->isValid());
    EXPECT_FALSE(guiThreadThere);
    EXPECT_TRUE(creator->IsGuiThread());
    EXPECT_EQ(creator->GuiThreadContexts(), 0) << "the main context was counted as the GUI thread's";

    OwnedDevices owned;
    // The GUI thread's first request with an owner stocks the spares, which a worker then takes.
    GLDevice* hidden = owned.Add(CreateGLDevice(global, true, false));
    ASSERT_NE(hidden, nullptr);
    ASSERT_TRUE(hidden->isValid());
    GLDevice* worker = nullptr;
    std::thread([&] { worker = owned.Add(CreateGLDevice(global, true, false)); }).join();
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->isValid());
    // An on-screen device, fatal on any thread but the GUI thread.
    auto* screen = dynamic_cast<EglWidgetDevice*>(owned.Add(CreateGLDevice(global, false, false)));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isValid());

    const GLuint texture = TextureThenShow(global->GetMainDevice(), screen);
    {
        GLEnvironment env(screen);
        EXPECT_EQ(glIsTexture(texture), GL_TRUE)
            << "the on-screen context shares no objects with the main one";
        glDeleteTextures(1, &texture);
    }
}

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
    // The worker's own wait ends within its request time-out, so the join below cannot hang.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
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
    DrainSpares(global, *creator, owned);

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
    DrainSpares(global, *creator, owned);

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
    DrainSpares(global, *creator, owned);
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

// Devices made ahead for the GUI thread: made on the creator's thread (the GUI thread makes no
// context for them and runs its events meanwhile), announced through its event loop, never taken by
// a worker, and serving a hidden request and an on-screen one, whose window surface draws with the
// held context and which shares objects with the other devices as a device made in place does.
// Spares held back are not made while the GUI thread's own devices wait to be taken; a worker
// finding no spare, or the GUI thread taking the last device held for it, lets them be made.
TEST(DeviceCreator, HeldBackSparesComeOnceAWorkerAsksOrTheHeldDevicesAreTaken) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    DeviceCreator* creator = DeviceCreator::Instance();
    OwnedDevices owned;
    owned.Add(CreateGLDevice(&global, true, false));
    QCoreApplication::processEvents();
    // Drained while stocking is not in the background, so no stocking thread runs afterwards.
    DrainSpares(global, *creator, owned);
    const int stock = creator->SpareStock();
    const auto stocked = [&] { return creator->SpareCount() == static_cast<size_t>(creator->SpareStock()); };
    creator->SetBackgroundStocking(true);
    creator->HoldBackSpares(true);
    QCoreApplication::processEvents();  // the restock the drain posted: held back, it makes none
    EXPECT_EQ(creator->SpareCount(), 0u);

    std::atomic<bool> served{false};
    std::thread worker([&] {
        owned.Add(CreateGLDevice(&global, true, false));
        served = true;
    });
    const bool answered = PumpUntil([&] { return served.load(); });
    worker.join();
    ASSERT_TRUE(answered);
    EXPECT_FALSE(creator->SparesHeldBack()) << "a worker found no spare and the hold stayed";
    ASSERT_TRUE(PumpUntil(stocked)) << "the spares were not made after a worker asked";

    // Held back again with a larger stock wanted: nothing is added while two devices are held for
    // the GUI thread, and the stock grows once it has taken both.
    creator->HoldBackSpares(true);
    creator->SetSpareStock(stock + 2, 3);
    bool ready = false;
    QObject receiver;
    creator->HoldForGuiThread(&global, 2, &receiver, [&] { ready = true; });
    ASSERT_TRUE(PumpUntil([&] { return ready; }));
    EXPECT_EQ(creator->HeldCount(), 2u);
    EXPECT_EQ(creator->SpareCount(), static_cast<size_t>(stock));
    owned.Add(CreateGLDevice(&global, true, false));
    EXPECT_TRUE(creator->SparesHeldBack()) << "released with a held device still waiting";
    owned.Add(CreateGLDevice(&global, false, false));
    EXPECT_EQ(creator->HeldCount(), 0u);
    EXPECT_FALSE(creator->SparesHeldBack());
    EXPECT_TRUE(PumpUntil(stocked)) << "the spares were not made after the held devices were taken";
    EXPECT_EQ(creator->SpareCount(), static_cast<size_t>(stock + 2));
    creator->SetBackgroundStocking(false);
    creator->SetSpareStock(stock, 3);
}

TEST(DeviceCreator, DevicesHeldForTheGuiThreadAreMadeElsewhereAndServeBothKinds) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    DeviceCreator* creator = DeviceCreator::Instance();
    OwnedDevices owned;
    owned.Add(CreateGLDevice(&global, true, false));  // the spare stock, as a program has it by now
    QCoreApplication::processEvents();
    const std::thread::id gui = std::this_thread::get_id();
    std::atomic<int> madeOnGui{0};
    creator->SetHeldDeviceHook([&] {
        if (std::this_thread::get_id() == gui) ++madeOnGui;
    });
    const int guiContexts = creator->GuiThreadContexts();

    bool ready = false;
    QObject receiver;
    creator->HoldForGuiThread(&global, 2, &receiver, [&] { ready = true; });
    EXPECT_FALSE(ready) << "announced inside the call, not through the event loop";
    ASSERT_TRUE(PumpUntil([&] { return ready; }));
    EXPECT_EQ(creator->HeldCount(), 2u);
    EXPECT_EQ(madeOnGui.load(), 0);
    EXPECT_EQ(creator->GuiThreadContexts(), guiContexts);

    // A worker takes a spare, never a held device.
    std::thread([&] { owned.Add(CreateGLDevice(&global, true, false)); }).join();
    EXPECT_EQ(creator->HeldCount(), 2u);

    GLDevice* hidden = owned.Add(CreateGLDevice(&global, true, false));
    ASSERT_NE(hidden, nullptr);
    ASSERT_TRUE(hidden->isValid());
    auto* screen = dynamic_cast<EglWidgetDevice*>(owned.Add(CreateGLDevice(&global, false, false)));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isValid());
    EXPECT_EQ(creator->HeldCount(), 0u);
    EXPECT_EQ(creator->GuiThreadContexts(), guiContexts) << "the GUI thread made a context of its own";

    const GLuint texture = TextureThenShow(hidden, screen);
    {
        GLEnvironment env(screen);
        EXPECT_EQ(glIsTexture(texture), GL_TRUE) << "the held context shares no objects";
        glBindFramebuffer(GL_FRAMEBUFFER, screen->defaultFramebuffer());
        glViewport(0, 0, screen->width(), screen->height());
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        uint8_t pixel[4] = {};
        glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 255);
        EXPECT_EQ(pixel[1], 0);
        EXPECT_EQ(pixel[2], 255);
        glDeleteTextures(1, &texture);
    }

    // With none held the GUI thread makes its own again.
    owned.Add(CreateGLDevice(&global, true, false));
    EXPECT_EQ(creator->GuiThreadContexts(), guiContexts + 1);

    // A receiver gone before its devices are there is not called.
    bool lateCalled = false;
    auto* late = new QObject();
    creator->HoldForGuiThread(&global, 1, late, [&] { lateCalled = true; });
    delete late;
    ASSERT_TRUE(PumpUntil([&] { return creator->HeldCount() == 1u; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(lateCalled);
    owned.Add(CreateGLDevice(&global, true, false));
    EXPECT_EQ(creator->HeldCount(), 0u);
    creator->SetHeldDeviceHook(nullptr);
}
