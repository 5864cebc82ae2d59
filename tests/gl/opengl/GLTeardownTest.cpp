#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/EglGLDevice.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/gl/opengl/TexturePool.h"

// A global context of the test's own is torn down inside the test, so that what its devices made in GL
// can be looked for afterwards through a context of the same share group that outlives them. Under
// LeakSanitizer the same teardown shows that no painter, pool or texture object is left behind.

namespace {

PairF Size(double w, double h) {
    return PairF(ValueKey(w), ValueKey(h));
}

// A texture whose capacity is `w` x `h` with storage of one row, so the large store takes it cheaply.
Texture2D* MakeLarge(GLDevice* device, int w, int h) {
    Texture2D* texture = device->AcquireTexture(Size(1, 1), "large");
    texture->Resize(w, 1, ImagePixelFormat::RGBA);
    texture->Resize(1, h, ImagePixelFormat::RGBA);
    return texture;
}

// GL counts a name as a texture only once it was bound.
Texture2D* Storage(Texture2D* texture) {
    texture->Resize(4, 4, ImagePixelFormat::RGBA);
    return texture;
}

unsigned Bound(unsigned name) {
    glBindTexture(GL_TEXTURE_2D, name);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

}  // namespace

TEST(GLTeardown, GlobalContextDeletesPaintersPoolsSpareAndLargeTextures) {
    GlobalOpenGL::Instance();  // the process's context fixes the GUI thread first
    auto global = std::make_unique<GlobalOpenGL>();
    GLDevice* main = global->GetMainDevice();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(main->isValid());
    // Shares with the test's main device from its creation on, and belongs to no global context.
    EglGLDevice probe(global.get());
    probe.SetGlobalOpenGL(nullptr);
    ASSERT_TRUE(probe.isValid());

    unsigned mainProgram = 0;
    {
        GLEnvironment env(main);
        mainProgram = main->GetPainter()->GetScaleProgram(0);
    }
    ASSERT_NE(mainProgram, 0u);

    // A recycled device with a painter and free textures, another with a free, a large and a named
    // texture, and one still handed out when the context goes.
    std::vector<unsigned> names;
    unsigned recycledProgram = 0, namedTexture = 0, keptFree = 0, keptNamed = 0;
    GLDevice* recycled = global->AcquireDevice("recycled", true);
    GLDevice* busy = global->AcquireDevice("busy", true);
    GLDevice* kept = global->AcquireDevice("kept", true);
    {
        GLEnvironment env(recycled);
        recycledProgram = recycled->GetPainter()->GetScaleProgram(0);
        Texture2D* a = Storage(recycled->AcquireTexture(Size(4, 4), "a"));
        Texture2D* b = Storage(recycled->AcquireTexture(Size(4, 4), "b"));
        names.push_back(a->GetTextureId(0));
        names.push_back(b->GetTextureId(0));
        a->Release();
        b->Release();
    }
    {
        GLEnvironment env(busy);
        Texture2D* c = Storage(busy->AcquireTexture(Size(4, 4), "c"));
        names.push_back(c->GetTextureId(0));
        c->Release();
        Texture2D* large = MakeLarge(busy, 8000, 5000);
        names.push_back(large->GetTextureId(0));
        large->Release();
        namedTexture = Bound(busy->GetNamedTexture("lut"));
    }
    {
        GLEnvironment env(kept);
        Texture2D* d = Storage(kept->AcquireTexture(Size(4, 4), "d"));
        keptFree = d->GetTextureId(0);
        d->Release();
        keptNamed = Bound(kept->GetNamedTexture("lut"));
    }
    ASSERT_NE(recycledProgram, 0u);
    EXPECT_EQ(global->LargeTextureCount(), 1u);
    recycled->Recycle();  // its two free textures go to the spare list
    EXPECT_EQ(global->SpareTextureCount(), 2u);
    busy->Recycle();
    {
        GLEnvironment env(&probe);
        for (unsigned name : names) EXPECT_EQ(glIsTexture(name), GL_TRUE) << name;
        EXPECT_EQ(glIsProgram(mainProgram), GL_TRUE);
    }

    global.reset();
    // The handed-out device is no longer tied to the context, but keeps its own objects.
    EXPECT_EQ(kept->GetGlobalOpenGL(), nullptr);
    {
        GLEnvironment env(&probe);
        for (unsigned name : names) EXPECT_EQ(glIsTexture(name), GL_FALSE) << name;
        EXPECT_EQ(glIsTexture(namedTexture), GL_FALSE);
        EXPECT_EQ(glIsProgram(mainProgram), GL_FALSE);
        EXPECT_EQ(glIsProgram(recycledProgram), GL_FALSE);
        EXPECT_EQ(glIsTexture(keptFree), GL_TRUE);
        EXPECT_EQ(glIsTexture(keptNamed), GL_TRUE);
    }
    // Its holder deletes it, and its free and named textures go with it.
    delete kept;
    GLEnvironment env(&probe);
    EXPECT_EQ(glIsTexture(keptFree), GL_FALSE);
    EXPECT_EQ(glIsTexture(keptNamed), GL_FALSE);
}

TEST(GLTeardown, DeletedDeviceTakesItsPainterFreeAndNamedTexturesAlong) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    EglGLDevice probe(&global);
    ASSERT_TRUE(probe.isValid());
    auto device = std::make_unique<EglGLDevice>(&global);
    unsigned program = 0, freeTexture = 0, named = 0;
    {
        GLEnvironment env(device.get());
        program = device->GetPainter()->GetScaleProgram(0);
        Texture2D* texture = Storage(device->AcquireTexture(Size(2, 2), "t"));
        freeTexture = texture->GetTextureId(0);
        texture->Release();
        named = Bound(device->GetNamedTexture("lut"));
    }
    ASSERT_NE(program, 0u);
    EXPECT_EQ(device->GetTexturePool().FreeCount(), 1u);
    device.reset();
    GLEnvironment env(&probe);
    EXPECT_EQ(glIsProgram(program), GL_FALSE);
    EXPECT_EQ(glIsTexture(freeTexture), GL_FALSE);
    EXPECT_EQ(glIsTexture(named), GL_FALSE);
}
