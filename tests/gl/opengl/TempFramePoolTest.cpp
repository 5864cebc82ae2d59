// The render pass's frame pool on real GL: pooled textures, and copies between host bytes and
// textures by drawing, read back with glReadPixels.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/gl/opengl/TexturePool.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/gl/opengl/PainterTestSupport.h"

namespace {

class TempFramePoolTest : public CurrentDeviceTest {
protected:
    TempFramePoolTest() : CurrentDeviceTest("TempFramePoolTest") {}
};

// A zero size asks NewTexture to leave the size of the pooled texture alone.
const PairF kNoSize(ValueKey(0), ValueKey(0));

TEST_F(TempFramePoolTest, NewTextureKeepsOrResizesAndTheFramesGoBackWithThePool) {
    TexturePool& textures = device->GetTexturePool();
    // Counted first because the pool belongs to the device, so the checks compare differences and
    // not absolute numbers.
    const int inUse = textures.InUseCount();
    {
        // The inner scope ends the pool's life before the last check. The raw texture pointers are
        // borrowed from the pool and must not be used after it.
        TempFramePool pool(device);
        Texture2D* given = pool.NewTexture(PairF(ValueKey(5), ValueKey(3)), ImagePixelFormat::RGB24);
        ASSERT_NE(given, nullptr);
        int w = 0, h = 0;
        given->GetSize(w, h);
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 3);
        EXPECT_EQ(given->GetFormat(), ImagePixelFormat::RGB24);

        Texture2D* untouched = pool.NewTexture(kNoSize, ImagePixelFormat::RGB24);
        ASSERT_NE(untouched, nullptr);
        // The pool's own texture as it came: no size asked, none set.
        EXPECT_NE(untouched, given);
        EXPECT_FALSE(untouched->GetContentValid());

        std::shared_ptr<VideoFrame> frame = pool.CreateFrame(PairF(ValueKey(6), ValueKey(4)));
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->HasTexture());
        frame->GetTexture()->GetSize(w, h);
        EXPECT_EQ(w, 6);
        EXPECT_EQ(h, 4);
        // Two NewTexture calls and one CreateFrame: a texture handed out as a raw pointer is
        // counted as a frame as well.
        EXPECT_EQ(pool.FrameCount(), 3u);
        EXPECT_EQ(textures.InUseCount(), inUse + 3);
    }
    EXPECT_EQ(textures.InUseCount(), inUse);
}

TEST_F(TempFramePoolTest, Mat2GLTexScalesAFourColourImageIntoTheTarget) {
    TempFramePool pool(device);
    // 2 x 2 RGBA: red, green / blue, white; the first row lands at the bottom of the texture.
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    Texture2D* target = pool.NewTexture(PairF(ValueKey(8), ValueKey(6)), ImagePixelFormat::RGBA);
    ASSERT_TRUE(pool.Mat2GLTex(2, 2, 4, pixels, target));
    EXPECT_TRUE(target->GetContentValid());
    const std::vector<uint8_t> read = paintertest::ReadBytes(*fbo, target);
    // Row 0 is the bottom of the texture. Scaling 2 x 2 to 8 x 6 gives each source pixel a block
    // of 4 x 3, so red fills x 0 to 3 and y 0 to 2, and (1, 1) must still be pure red.
    auto at = [&](int x, int y) {
        return std::vector<uint8_t>(read.begin() + (y * 8 + x) * 4, read.begin() + (y * 8 + x) * 4 + 4);
    };
    EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(at(7, 0), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(at(0, 5), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(at(7, 5), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(at(1, 1), (std::vector<uint8_t>{255, 0, 0, 255}));

    // A three-channel image reaches the target as well.
    const uint8_t rgb[3] = {10, 20, 30};
    ASSERT_TRUE(pool.Mat2GLTex(1, 1, 3, rgb, target));
    // Byte 80 is the red of pixel 20, at x 4 and y 2, away from the corners. The single source
    // pixel has to cover it.
    EXPECT_EQ(paintertest::ReadBytes(*fbo, target)[4 * 20], 10);
}

TEST_F(TempFramePoolTest, GLTex2MatWritesPackedRgbRowsOnly) {
    TempFramePool pool(device);
    // 5 x 3, so a row of 15 bytes is no multiple of four.
    std::vector<uint8_t> rgba(5 * 3 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7 % 256);
    // Alpha is made opaque and is left out of the comparison, since the output holds three bytes
    // per pixel.
    for (size_t p = 0; p < 15; ++p) rgba[p * 4 + 3] = 255;
    Texture2D* source = paintertest::MakeRgba8(device, 5, 3, rgba);
    // The image takes 45 bytes and 16 guard bytes follow. Rows padded to 16 bytes would end at 16
    // * 2 + 15 = 47 and spoil the guard. Four bytes per pixel would need 60, which still stays
    // inside the 61 bytes allocated.
    std::vector<uint8_t> out(5 * 3 * 3 + 16, 0xCD);
    ASSERT_TRUE(pool.GLTex2Mat(source, out.data()));
    for (size_t p = 0; p < 15; ++p) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(out[p * 3 + c], rgba[p * 4 + c]) << p << "," << c;
    }
    for (size_t i = 45; i < out.size(); ++i) EXPECT_EQ(out[i], 0xCD) << "guard byte " << i;
    // This texture was made by the test and not by the pool, so the test gives it back.
    source->Release();
}

TEST_F(TempFramePoolTest, CopiesRefuseWithoutDeviceAndForOtherChannelCounts) {
    TempFramePool none(nullptr);
    const uint8_t pixels[16] = {};
    uint8_t out[16] = {};
    EXPECT_EQ(none.NewTexture(kNoSize, ImagePixelFormat::RGBA), nullptr);
    EXPECT_EQ(none.CreateFrame(kNoSize), nullptr);
    TempFramePool pool(device);
    Texture2D* target = pool.NewTexture(PairF(ValueKey(2), ValueKey(2)), ImagePixelFormat::RGBA);
    // The target is real here, so the missing device alone must cause the refusal.
    EXPECT_FALSE(none.Mat2GLTex(2, 2, 4, pixels, target));
    EXPECT_FALSE(none.GLTex2Mat(target, out));
    EXPECT_FALSE(pool.GLTex2Mat(nullptr, out));
    // The source bytes are all zero, so any drawing would turn this blue to black.
    ASSERT_TRUE(fbo->Fill(target, {0.0f, 0.0f, 1.0f, 1.0f}));
    // Five channels would need 20 bytes for 2 x 2 pixels, more than the 16 supplied, so the
    // refusal must come before the pixels are read.
    for (int channels : {1, 2, 5}) {
        EXPECT_FALSE(pool.Mat2GLTex(2, 2, channels, pixels, target)) << channels;
    }
    // Nothing was drawn: the target keeps its blue.
    EXPECT_EQ(paintertest::ReadBytes(*fbo, target)[2], 255);
}

}  // namespace
