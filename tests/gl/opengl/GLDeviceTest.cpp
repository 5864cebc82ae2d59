/*
 * Checks the GL devices on live contexts: sharing of textures, locking through GLEnvironment, the
 * painter, named textures, default callbacks and the test of context capabilities. CountingDevice
 * wraps the real context switches with counters, so a test can tell an actual switch from a nested
 * scope that leaves the context alone. Code that needs a current context runs inside a
 * GLEnvironment or between Lock and Unlock, and the context is released when the outermost of
 * these ends.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/EglGLDevice.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Texture2D.h"

namespace {

// A hidden device that counts how often its context is switched.
class CountingDevice : public EglGLDevice {
public:
    explicit CountingDevice(GlobalOpenGL* owner) : EglGLDevice(owner) {}
    // Counts first, then does the real switch, so the tests run against a context that is truly
    // current.
    void makeCurrent() override {
        ++makes;
        EglGLDevice::makeCurrent();
    }
    void doneCurrent() override {
        ++dones;
        EglGLDevice::doneCurrent();
    }
    // Atomic because two threads may enter scopes on the same device.
    std::atomic<int> makes{0};
    std::atomic<int> dones{0};
};

}  // namespace

// Uploads a texture in the main context and reads it back in a worker context. The contexts must
// differ, or the test would prove nothing about sharing.
TEST(GLDevice, MainAndHiddenDevicesShareTextures) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    ASSERT_TRUE(global.GetMainDevice()->isValid());
    GLDevice* worker = global.AcquireDevice("share-test", true);
    ASSERT_TRUE(worker->isValid());
    EXPECT_NE(worker->GetNativeContext(), global.GetMainDevice()->GetNativeContext());

    // Two RGBA pixels in one row, 2 * 4 = 8 bytes, all different so that swapped channels or
    // pixels would show.
    const std::vector<uint8_t> pixels = {10, 20, 30, 40, 50, 60, 70, 80};
    unsigned name = 0;
    {
        GLEnvironment env(global.GetMainDevice());
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Waits until the upload is complete, because the other context may otherwise use the
        // texture before its data has arrived.
        glFinish();
    }
    {
        GLEnvironment env(worker);
        EXPECT_EQ(glIsTexture(name), GL_TRUE);
        // Framebuffer objects are not shared between contexts, so this one is made and deleted
        // inside the worker's scope. Attaching the texture to it lets glReadPixels fetch the
        // pixels.
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        std::vector<uint8_t> read(8, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
        EXPECT_EQ(read, pixels);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &name);
    }
    worker->Recycle();
}

// Opens four scopes on two threads, but only two of them are outermost, so the context is made
// current twice and released twice.
TEST(GLDevice, NestedScopesOnTwoThreadsCallDoneCurrentOncePerOutermostScope) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    CountingDevice device(&global);
    ASSERT_TRUE(device.isValid());

    std::atomic<bool> secondEntered{false};
    std::atomic<bool> outerEnded{false};
    std::thread second;
    {
        GLEnvironment outer(&device);
        {
            GLEnvironment inner(&device);
            // The holder stays the outermost scope; the inner one does not replace it.
            EXPECT_EQ(device.GetHolder(), &outer);
            EXPECT_EQ(eglGetCurrentContext(), device.GetNativeContext());
        }
        // The inner scope ended: the context is still current here, and nothing was undone.
        EXPECT_EQ(device.dones.load(), 0);
        EXPECT_EQ(eglGetCurrentContext(), device.GetNativeContext());

        second = std::thread([&] {
            // Blocks here until the first thread leaves its outer scope, since the device is held
            // by one thread at a time.
            GLEnvironment a(&device);
            // Entered only after the first thread's outermost scope ended.
            EXPECT_TRUE(outerEnded.load());
            secondEntered = true;
            GLEnvironment b(&device);
            EXPECT_EQ(eglGetCurrentContext(), device.GetNativeContext());
        });
        // Gives the second thread time to reach its scope, so that a lock that failed to block
        // would be noticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(secondEntered.load());
        // Set while the device is still held. If it were set after the scope, the second thread
        // could enter and read false.
        outerEnded = true;
    }
    // Joining inside the scope above would deadlock, because the second thread waits for that
    // scope to end.
    second.join();
    EXPECT_TRUE(secondEntered.load());
    EXPECT_EQ(device.makes.load(), 2);
    EXPECT_EQ(device.dones.load(), 2);
    EXPECT_EQ(device.GetHolder(), nullptr);
}

// A lock with a null scope counts as a nesting level like a GLEnvironment. The depth goes 1, 2, 3
// and back to 1 inside this test, and only the final Unlock releases the context.
TEST(GLDevice, NullScopeLocksNestWithScopes) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    CountingDevice device(&global);
    device.Lock(nullptr);
    {
        GLEnvironment env(&device);
        device.Lock(nullptr);
        device.Unlock(nullptr);
    }
    // The outer lock still holds the context current.
    EXPECT_EQ(device.dones.load(), 0);
    EXPECT_EQ(eglGetCurrentContext(), device.GetNativeContext());
    device.Unlock(nullptr);
    EXPECT_EQ(device.dones.load(), 1);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST(GLDevice, DeviceWithoutOwnerHasNoPainter) {
    CountingDevice device(nullptr);
    ASSERT_TRUE(device.isValid());
    {
        GLEnvironment env(&device);
        EXPECT_EQ(eglGetCurrentContext(), device.GetNativeContext());
        EXPECT_EQ(device.GetPainter(), nullptr);
    }
    // Once the device has an owner, the next scope can get a painter.
    device.SetGlobalOpenGL(&GlobalOpenGL::Instance());
    GLEnvironment env(&device);
    EXPECT_NE(device.GetPainter(), nullptr);
    // Called while env still holds the context current.
    device.ReleasePainter();
}

// A null device is logged and then reported as a runtime_error, so the body after the constructor
// is reached only on failure.
TEST(GLDevice, EnvironmentOnNullDeviceIsFatal) {
    LogCapture log;
    try {
        GLEnvironment env(nullptr);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "CHECK_FATAL");
    }
    EXPECT_TRUE(log.Contains("Create GLEnvironment with none gl device."));
}

// The first request for a name creates the texture and later ones return the same id. The scope is
// needed because creating textures requires a current context.
TEST(GLDevice, NamedTexturesAreMadeOnce) {
    CountingDevice device(&GlobalOpenGL::Instance());
    GLEnvironment env(&device);
    const unsigned a = device.GetNamedTexture("lut");
    EXPECT_NE(a, 0u);
    EXPECT_EQ(device.GetNamedTexture("lut"), a);
    EXPECT_NE(device.GetNamedTexture("other"), a);
}

TEST(GLDevice, CallbacksDefaultToNeutralAnswersAndMapperIsApplied) {
    CountingDevice device(nullptr);
    const MouseShape shape = device.OnMousePress(PairF(ValueKey(0.5), ValueKey(0.5)), 1, 0);
    EXPECT_EQ(shape.shape, 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(shape.scale), 1.0);
    MouseShape dropShape;
    EXPECT_FALSE(device.OnDrop(dropShape));
    EXPECT_FALSE(device.OnWheel(PairF(), 1, 0));

    const PairF p(ValueKey(0.25), ValueKey(0.75));
    EXPECT_DOUBLE_EQ(static_cast<double>(device.MapPoint(p).x), 0.25);
    // Only the first mapper is set. It scales the axes differently, so swapped axes would show:
    // 0.25 * 100 = 25 and 0.75 * 10 = 7.5.
    device.SetPointMappers([](PairF q) { return PairF(ValueKey(q.x * 100.0), ValueKey(q.y * 10.0)); },
                           nullptr);
    EXPECT_DOUBLE_EQ(static_cast<double>(device.MapPoint(p).x), 25.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(device.MapPoint(p).y), 7.5);
}

TEST(GLDevice, HdrLuminanceReportsNoHdrOutput) {
    // Starting at zero shows that both output values are really written.
    float peak = 0, full = 0;
    EglGLDevice::GetHdrLuminance(peak, full);
    EXPECT_FLOAT_EQ(peak, -0.0125f);
    EXPECT_FLOAT_EQ(full, -0.0125f);
}

TEST(GLDevice, TheContextCheckAsksTheContextAndRefusesWhatFallsShort) {
    // The real context (Mesa) has everything.
    GLDevice* device = GlobalOpenGL::Instance().AcquireDevice("ContextCheck", true);
    {
        GLEnvironment env(device);
        const GLContextCheck::Lookup current = GLContextCheck::CurrentContext();
        EXPECT_EQ(GLContextCheck::Missing(current), std::vector<std::string>{});
        int major = 0, minor = 0;
        current.version(major, minor);
        // Folds the version into one number, so 3.3 gives 33 and 4.6 gives 46.
        EXPECT_GE(major * 10 + minor, 33);
        // An invented name proves that the lookup does not simply say yes to every extension.
        EXPECT_FALSE(current.hasExtension("GL_PIXELMEND_no_such_extension"));
        EXPECT_TRUE(EglGLDevice::CheckContext(current));
    }
    device->Recycle();

    // Contexts that fall short, played through the lookup.
    auto lookup = [](int major, int minor, bool core, std::vector<std::string> lacking) {
        GLContextCheck::Lookup fake;
        fake.version = [=](int& ma, int& mi) {
            ma = major;
            mi = minor;
        };
        fake.coreProfile = [=] { return core; };
        fake.hasExtension = [=](const std::string& name) {
            return std::find(lacking.begin(), lacking.end(), name) == lacking.end();
        };
        return fake;
    };
    struct Case {
        GLContextCheck::Lookup lookup;
        const char* missing;
    };
    const std::vector<Case> cases = {
        {lookup(3, 1, true, {}), "OpenGL 3.3 or later (the context offers 3.1)"},
        {lookup(2, 1, false, {}), "OpenGL 3.3 or later (the context offers 2.1)"},
        {lookup(4, 6, false, {}), "a core-profile context"},
        {lookup(4, 6, true, {"EGL_KHR_create_context"}), "extension EGL_KHR_create_context"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps an earlier message from satisfying a later check.
        LogCapture log;
        EXPECT_FALSE(EglGLDevice::CheckContext(c.lookup)) << c.missing;
        EXPECT_TRUE(log.Contains("gladLoadGL faield!"));
        EXPECT_TRUE(log.Contains(std::string("the GL context lacks ") + c.missing)) << c.missing;
    }
    LogCapture log;
    // Exactly 3.3 with a core profile is the lowest version accepted, so the bound is inclusive.
    EXPECT_TRUE(EglGLDevice::CheckContext(lookup(3, 3, true, {})));
    EXPECT_FALSE(log.Contains("gladLoadGL faield!"));
}
