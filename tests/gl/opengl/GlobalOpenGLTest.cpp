/*
 * Exercises the shared GL context object on a live context: its device pool, spare texture list,
 * store of large textures, trimming and program building. Recycling a device moves its free
 * textures to the spare list, from which another device's pool draws before making its own; large
 * textures go to a separate store as soon as they are released. The tests use one instance, so
 * what one leaves behind is visible to the next. Textures are acquired and released while a
 * GLEnvironment is in scope for the device.
 */
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/gl/opengl/TexturePool.h"

namespace {

PairF Size(double w, double h) {
    return PairF(ValueKey(w), ValueKey(h));
}

}  // namespace

TEST(GlobalOpenGL, LogGLInfoLogsCapabilitiesAndLimit) {
    LogCapture log;
    GLDeviceInfo info;
    EXPECT_TRUE(GlobalOpenGL::Instance().LogGLInfo(&info));
    for (const char* line :
         {"GL vendor:", "GL renderer:", "GL version(s):", "GL version(d):", "GLSL version:",
          "GL combined texture image count: ", "GLSL texture image count:", "GLSL texture image size:",
          "GLSL render buffer size:"}) {
        EXPECT_TRUE(log.Contains(line)) << line;
    }
    // Ties the test to Mesa's software renderer: on a hardware driver the renderer string differs
    // and this check fails.
    EXPECT_NE(info.renderer.find("llvmpipe"), std::string::npos) << info.renderer;
    EXPECT_FALSE(info.version.empty());
    GLint maxTexture = 0;
    {
        // glGetIntegerv needs a current context, so the main device is held for the query alone.
        GLEnvironment env(GlobalOpenGL::Instance().GetMainDevice());
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    }
    EXPECT_EQ(info.maxTextureWidth, GlobalOpenGL::TextureSizeLimit(maxTexture));
    EXPECT_EQ(info.maxTextureHeight, info.maxTextureWidth);
    EXPECT_EQ(info.maxTextureWidth % 32, 0);
}

TEST(GlobalOpenGL, TextureSizeLimitAndVersionRule) {
    // 16384 is 512 x 32 and stays. 32768 is also a multiple of 32 yet gives 1023 x 32 = 32736, so
    // a cap applies besides the rounding; 8031 = 250 x 32 + 31 rounds down to 8000.
    EXPECT_EQ(GlobalOpenGL::TextureSizeLimit(16384), 16384);
    EXPECT_EQ(GlobalOpenGL::TextureSizeLimit(32768), 32736);
    EXPECT_EQ(GlobalOpenGL::TextureSizeLimit(8031), 8000);
    EXPECT_TRUE(GlobalOpenGL::IsSupportedVersion(3, 3));
    // The minor number counts only within major version 3: 4.0 passes although its minor is below
    // 3.
    EXPECT_TRUE(GlobalOpenGL::IsSupportedVersion(4, 0));
    EXPECT_FALSE(GlobalOpenGL::IsSupportedVersion(3, 2));
    EXPECT_FALSE(GlobalOpenGL::IsSupportedVersion(2, 1));
}

TEST(GlobalOpenGL, DevicePoolHandsOutNamedDevicesAndReusesGivenBackOnes) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    GLDevice* first = global.AcquireDevice("Decoder", true);
    GLDevice* second = global.AcquireDevice("Export", true);
    ASSERT_NE(first, second);
    EXPECT_EQ(first->GetName(), "Decoder");
    EXPECT_EQ(global.GetDeviceName(second), "Export");
    EXPECT_EQ(first->GetGlobalOpenGL(), &global);

    first->Recycle();
    EXPECT_EQ(global.GetDeviceName(first), "");
    // The same object returns under a new name, so a pointer kept after Recycle may by then denote
    // another user's device.
    GLDevice* again = global.AcquireDevice("Preview", true);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->GetName(), "Preview");
    EXPECT_EQ(global.GetDeviceName(again), "Preview");
    again->Recycle();
    second->Recycle();
}

TEST(GlobalOpenGL, RecycledDeviceHandsItsFreeTexturesToTheSpareList) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    GLDevice* device = global.AcquireDevice("spares", true);
    {
        GLEnvironment env(device);
        std::vector<Texture2D*> textures;
        // All three are held at once before any is released; released one by one, the pool could
        // hand out the same texture again and fewer than three would be free.
        for (int i = 0; i < 3; ++i) textures.push_back(device->AcquireTexture(Size(4, 4), "t"));
        for (Texture2D* t : textures) t->Release();
    }
    // Read after the releases, so the rise of three below comes from Recycle alone.
    const size_t before = global.SpareTextureCount();
    device->Recycle();
    EXPECT_EQ(global.SpareTextureCount(), before + 3);
    // A pool that needs a texture takes a spare instead of making one.
    GLDevice* other = global.AcquireDevice("taker", true);
    {
        GLEnvironment env(other);
        Texture2D* t = other->AcquireTexture(Size(4, 4), "x");
        // The spare came from another device's pool; it must now name its new pool, the one it is
        // released to.
        EXPECT_EQ(t->GetPool(), &other->GetTexturePool());
        EXPECT_EQ(global.SpareTextureCount(), before + 2);
        t->Release();
    }
    other->Recycle();
    global.Reset();
    EXPECT_EQ(global.SpareTextureCount(), 0u);
}

TEST(GlobalOpenGL, TrimmingKeepsThePeakOfTenSamples) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    GLDevice* device = global.AcquireDevice("trim", true);
    TexturePool& pool = device->GetTexturePool();
    GLEnvironment env(device);
    global.Reset();  // the samples start empty

    std::vector<Texture2D*> textures;
    // 20 acquired less 8 released leaves 12 in use at the first tick. Releasing 9 more leaves 3 in
    // use and 17 free for the next nine ticks.
    for (int i = 0; i < 20; ++i) textures.push_back(device->AcquireTexture(Size(8, 8), "t"));
    for (int i = 12; i < 20; ++i) textures[i]->Release();
    // Tick 1: 12 in use. Ticks 2-10: 3 in use.
    global.TrimTextures();
    for (int i = 3; i < 12; ++i) textures[i]->Release();
    for (int tick = 2; tick <= 10; ++tick) global.TrimTextures();
    EXPECT_EQ(pool.InUseCount(), 3);
    // Still 3 + 17 = 20 textures: nothing has been trimmed during the first ten ticks.
    EXPECT_EQ(pool.FreeCount(), 17u);
    // Tick 11 trims to the peak: 12 textures in all.
    global.TrimTextures();
    // The target is the highest sample, 12, not the 3 now in use, so 9 free textures stay and 8
    // leave the pool.
    EXPECT_EQ(pool.InUseCount() + static_cast<int>(pool.FreeCount()), 12);
    EXPECT_LE(global.SpareTextureCount(), GlobalOpenGL::kKeptSpareTextures);
    for (int i = 0; i < 3; ++i) textures[i]->Release();
    device->Recycle();
}

// The trimming timer runs on its own: spares beyond the kept number go within a few ticks. The wait
// is capped only so that a broken timer fails the test instead of hanging it.
TEST(GlobalOpenGL, TimerTrimsTheSpareListOnItsOwn) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    GLDevice* device = global.AcquireDevice("timer", true);
    {
        GLEnvironment env(device);
        std::vector<Texture2D*> textures;
        for (int i = 0; i < 8; ++i) textures.push_back(device->AcquireTexture(Size(4, 4), "t"));
        for (Texture2D* t : textures) t->Release();
    }
    // Moves the eight free textures to the spare list. This test never calls TrimTextures, so only
    // the timer can shrink the list.
    device->Recycle();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (global.SpareTextureCount() > GlobalOpenGL::kKeptSpareTextures &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LE(global.SpareTextureCount(), GlobalOpenGL::kKeptSpareTextures);
}

TEST(GlobalOpenGL, LargeTextureStoreChoosesSmallestLargerArea) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    GLDevice* device = global.AcquireDevice("large", true);
    GLEnvironment env(device);
    // Capacity is what the store sorts by; 1x1 GL storage keeps the test light.
    auto make = [&](int w, int h) {
        // Acquired at 1 x 1, then stretched along one side at a time: capacity keeps the larger
        // value of each side.
        Texture2D* t = device->AcquireTexture(Size(1, 1), "large");
        t->Resize(w, 1, ImagePixelFormat::RGBA);
        t->Resize(1, h, ImagePixelFormat::RGBA);  // capacity is w x h, storage 1 x h
        return t;
    };
    // Stored areas 36000000 and 40000000; the request is 8000 x 4500 = 36000000.
    Texture2D* a = make(6000, 6000);
    Texture2D* b = make(8000, 5000);
    EXPECT_EQ(a->GetCapacityArea(), 36000000);
    a->Release();
    b->Release();
    EXPECT_EQ(global.LargeTextureCount(), 2u);
    // Large textures bypass the pool's free list on release.
    EXPECT_EQ(device->GetTexturePool().FreeCount(), 0u);
    // Only a strictly larger area is preferred: b at 40000000 wins over a, whose 36000000 merely
    // equals the request. With b gone, a is handed out as the fallback, and an empty store gives
    // null.
    EXPECT_EQ(global.TakeLargeTexture(Size(8000, 4500)), b);
    EXPECT_EQ(global.TakeLargeTexture(Size(8000, 4500)), a);
    EXPECT_EQ(global.TakeLargeTexture(Size(8000, 4500)), nullptr);

    // Only a smaller area stored: it is taken all the same (the caller resizes it).
    a->Release();
    // 8000 x 4600 = 36800000 exceeds a's 36000000, so this goes through the fallback, this time by
    // way of AcquireTexture, which also gives the texture a pool.
    Texture2D* taken = device->AcquireTexture(Size(8000, 4600), "big");
    EXPECT_EQ(taken, a);
    EXPECT_EQ(taken->GetPool(), &device->GetTexturePool());
    taken->Release();

    // Releasing into the store twice is a fatal check.
    {
        LogCapture log;
        EXPECT_THROW(global.ReleaseLargeTexture(taken), std::runtime_error);
        EXPECT_TRUE(log.Contains("ReleaseLargeTexutre error"));
    }

    // Trimming leaves at most two large textures, dropping the largest.
    b->Release();
    // 9000 x 5000 = 45000000, a third stored texture and one more than trimming keeps.
    Texture2D* c = make(9000, 5000);
    c->Release();
    EXPECT_EQ(global.LargeTextureCount(), 3u);
    global.TrimTextures();
    EXPECT_EQ(global.LargeTextureCount(), GlobalOpenGL::kKeptLargeTextures);
    Texture2D* stored = global.TakeLargeTexture(Size(9000, 5000));
    // b's 40000000 is below the 45000000 asked for, so it comes from the fallback, which also
    // shows that b survived the trimming.
    EXPECT_EQ(stored, b);
    // Taken out of the store, it belongs to the test now.
    Texture2D::Discard(stored);
    device->Recycle();
}

TEST(GlobalOpenGL, ProgramsCompileAndFailuresAreLogged) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    GLEnvironment env(global.GetMainDevice());
    const char* vs = "#version 330 core\nvoid main(){ gl_Position = vec4(0.0); }\n";
    const char* fs = "#version 330 core\nout vec4 c; void main(){ c = vec4(1.0); }\n";
    const unsigned program = global.CreateProgram(vs, fs, "plain", nullptr);
    EXPECT_NE(program, 0u);
    // The program handle belongs to the caller, which deletes it while the context is still
    // current.
    glDeleteProgram(program);

    LogCapture log;
    std::string error;
    // The undeclared name breaks only the fragment shader, yet both a compile and a link message
    // are expected, along with text in the caller's error string.
    EXPECT_EQ(global.CreateProgram(vs, "#version 330 core\nvoid main(){ nonsense; }\n", "broken", &error),
              0u);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(log.Contains("Error fragment shader module name"));
    EXPECT_TRUE(log.Contains("Opengl program link error module name: broken"));
    // A null source gives 0, the same result as a failed compile, and the error pointer may be
    // null too.
    EXPECT_EQ(global.CompileShader(GL_VERTEX_SHADER, nullptr, "none", nullptr), 0u);
}
