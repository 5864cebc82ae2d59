/*
 * Checks how a framebuffer object attaches, clears, fills and copies textures, mostly by reading
 * the pixels back. The tests start from textures with known bytes, run an operation and compare
 * the result. They also watch the texture's content-valid flag and the framebuffer bound in GL,
 * which is expected to be 0 after a copy, a fill, a detach or a refused bind. Textures come from
 * the device and are given back with Release.
 */
#include <vector>

#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/Texture2D.h"

namespace {

PairF Size(double w, double h) {
    return PairF(ValueKey(w), ValueKey(h));
}

class FrameBufferObjectTest : public CurrentDeviceTest {
protected:
    FrameBufferObjectTest() : CurrentDeviceTest("FboTest") {}
    // Every byte gets the same value, alpha included, so one number describes the whole texture.
    // The caller has to Release the result.
    Texture2D* Filled(int w, int h, uint8_t value) {
        Texture2D* t = device->AcquireTexture(Size(w, h), "filled");
        std::vector<uint8_t> data(static_cast<size_t>(w) * h * 4, value);
        t->Create(data.data(), w, h, 1, ImagePixelFormat::RGBA);
        return t;
    }
    GLint BoundFramebuffer() {
        // -1 is no framebuffer name, so a query that writes nothing cannot pass for the unbound 0.
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        return bound;
    }
};

}  // namespace

TEST_F(FrameBufferObjectTest, CopyTextureResizesTheDestinationToTheSource) {
    Texture2D* source = device->AcquireTexture(Size(640, 480), "source");
    std::vector<uint8_t> pixels(640 * 480 * 4);
    // The first term repeats every 256 bytes and a row is 2560 bytes, so alone it would make all
    // rows alike. The shifted term grows by 5 from row to row, so rows copied in the wrong order
    // show up.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 31) ^ (i >> 9));
    source->Create(pixels.data(), 640, 480, 1, ImagePixelFormat::RGBA);
    Texture2D* destination = Filled(100, 100, 9);
    // Cleared beforehand, so the flag found set afterwards was set by the copy.
    destination->SetContentValid(false);

    fbo->CopyTexture(source, destination);
    int w = 0, h = 0;
    destination->GetSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(destination->GetFormat(), ImagePixelFormat::RGBA);
    EXPECT_TRUE(destination->GetContentValid());
    EXPECT_EQ(BoundFramebuffer(), 0);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two vectors of 1228800 bytes.
    EXPECT_TRUE(ReadPlane(*fbo, destination, 0, pixels.size()) == pixels);
    source->Release();
    destination->Release();
}

TEST_F(FrameBufferObjectTest, CopyFromYuvClearsTheDestinationAtItsSize) {
    Texture2D* source = device->AcquireTexture(Size(8, 8), "yuv");
    source->Resize(8, 8, ImagePixelFormat::YUV420P);
    Texture2D* destination = Filled(100, 100, 200);
    destination->SetContentValid(false);
    fbo->CopyTexture(source, destination);
    int w = 0, h = 0;
    destination->GetSize(w, h);
    // The YUV source is 8 wide, yet the destination keeps its 100: it is not resized as in an RGBA
    // copy. Its bytes were 200, so the zeros below show that it was cleared.
    EXPECT_EQ(w, 100);
    EXPECT_TRUE(destination->GetContentValid());
    EXPECT_EQ(ReadPlane(*fbo, destination, 0, 100 * 100 * 4), std::vector<uint8_t>(100 * 100 * 4, 0));
    fbo->CopyTexture(source, nullptr);  // nothing happens
    source->Release();
    destination->Release();
}

TEST_F(FrameBufferObjectTest, BindClearsTheWholeTextureWhateverTheScissor) {
    Texture2D* t = Filled(16, 16, 77);
    glEnable(GL_SCISSOR_TEST);
    // A GL clear obeys the scissor, so with this box a plain clear would reach 9 of the 256
    // pixels.
    glScissor(2, 2, 3, 3);
    ASSERT_TRUE(fbo->Bind(t));
    // The caller's scissor state has to survive the bind, even though the clear must ignore it.
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    fbo->Unbind(true);
    EXPECT_EQ(ReadPlane(*fbo, t, 0, 16 * 16 * 4), std::vector<uint8_t>(16 * 16 * 4, 0));
    t->Release();
}

TEST_F(FrameBufferObjectTest, ClearFlagsAndColours) {
    Texture2D* t = Filled(4, 4, 77);
    ASSERT_TRUE(fbo->BindClear(t, false));  // keeps the pixels
    fbo->Unbind(false);
    EXPECT_EQ(ReadPlane(*fbo, t, 0, 64), std::vector<uint8_t>(64, 77));

    // A colour with a negative component stands for the default colour as a whole.
    ASSERT_TRUE(fbo->BindColor(t, {0.2f, -0.5f, 0.1f, 1.0f}));
    fbo->Unbind(true);
    // Only green was negative. Were it merely clamped, red would read 51 (0.2 * 255) and alpha 255
    // instead of 0.
    EXPECT_EQ(ReadPlane(*fbo, t, 0, 64), std::vector<uint8_t>(64, 0));

    t->SetContentValid(false);
    // Fill needs no bind or unbind around it: it sets the flag and leaves no framebuffer bound.
    EXPECT_TRUE(fbo->Fill(t, {1.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(t->GetContentValid());
    EXPECT_EQ(BoundFramebuffer(), 0);
    const std::vector<uint8_t> px = ReadPlane(*fbo, t, 0, 64);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 255);

    t->SetContentValid(false);
    fbo->BindClear(t, false);
    fbo->Unbind(false);  // without marking, the flag stays
    EXPECT_FALSE(t->GetContentValid());
    t->Release();
}

TEST_F(FrameBufferObjectTest, AttachmentSizeAndDetaching) {
    EXPECT_EQ(fbo->GetWidth(), 1920);
    EXPECT_EQ(fbo->GetHeight(), 1080);
    Texture2D* t = device->AcquireTexture(Size(6, 4), "yuv");
    t->Resize(6, 4, ImagePixelFormat::YUV420P);
    ASSERT_TRUE(fbo->Attach(t, 1, true, FrameBufferObject::kNoColor));
    // Plane 1 of a 6x4 YUV420P texture is halved both ways to 3x2. The reported size and the GL
    // viewport follow the plane, not the texture.
    EXPECT_EQ(fbo->GetWidth(), 3);
    EXPECT_EQ(fbo->GetHeight(), 2);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 3);
    EXPECT_EQ(viewport[3], 2);
    int plane = -1;
    EXPECT_EQ(fbo->GetAttachment(&plane), t);
    EXPECT_EQ(plane, 1);
    // Attaching null counts as success and serves to detach and unbind.
    EXPECT_TRUE(fbo->Attach(nullptr, 0, true, FrameBufferObject::kNoColor));
    EXPECT_EQ(BoundFramebuffer(), 0);
    EXPECT_EQ(fbo->GetAttachment(), nullptr);

    // A texture without storage cannot be attached.
    LogCapture log;
    Texture2D* empty = device->AcquireTexture(Size(1, 1), "empty");
    empty->Resize(0, 0, ImagePixelFormat::RGBA);
    Texture2D* fresh = device->AcquireTexture(Size(1, 1), "fresh");
    // An acquired texture may already have storage, and then the bind would not be refused; the
    // refusal is checked when there is none.
    if (fresh->GetCapacityWidth() == 0) {
        EXPECT_FALSE(fbo->Bind(fresh));
        EXPECT_TRUE(log.Contains("fbo glFramebufferTexture2D failed!"));
        EXPECT_EQ(BoundFramebuffer(), 0);
    }
    fresh->Release();
    empty->Release();
    t->Release();
}
