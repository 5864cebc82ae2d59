/*
 * Draws stickers from small generated Lottie animations and finds the shown frame, size, position
 * and angle by measuring one red square in the pixels read back. Each test writes its animation
 * into a temporary folder of its own, points a TextResource at it and renders at a block time.
 * Where the square lies tells which frame was played, because it moves evenly from left to right.
 * Scale, speed, loop and position have to be set before the render that should show them. Other
 * tests cover unreadable files, a failing surface, cloning and half-float output.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/canvas/SkiaGLSurface.h"
#include "src/foundation/log/CLog.h"
#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/model/effectmodel/Attribute/PixPos.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/geometry/EffectRenderInfo.h"
#include "src/effects/titles/sticker/TextStickerEffect.h"
#include "tests/effects/EffectGLHarness.h"
#include "tests/effects/HdrExpectation.h"
#include "tests/effects/HdrOutputScope.h"
#include "tests/effects/LogLines.h"
#include "src/effects/titles/plugin/TextResource.h"

namespace fs = std::filesystem;

namespace {

// A w x h animation of `seconds` at 30 frames per second: a red 100 x 100 square whose centre moves
// linearly from x = 50 to x = w - 50 at mid height.
std::string MovingSquare(int w, int h, int seconds) {
    // The end frame is 30 per second, so 3 seconds give 90. The keyframe handles (0, 0) and (1, 1)
    // make the movement linear: at width 500, half the time puts the centre at 50 + 400 / 2 = 250.
    const int frames = 30 * seconds;
    const std::string y = std::to_string(h / 2);
    return R"({"v":"5.5.2","fr":30,"ip":0,"op":)" + std::to_string(frames) + R"(,"w":)" + std::to_string(w) +
           R"(,"h":)" + std::to_string(h) + R"(,"nm":"square","ddd":0,"assets":[],"layers":[{"ddd":0,"ind":1,"ty":4,
 "nm":"sq","sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},
 "p":{"a":1,"k":[{"t":0,"s":[50,)" + y + R"(,0],"e":[)" + std::to_string(w - 50) + "," + y +
           R"(,0],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},{"t":)" + std::to_string(frames) + R"(,"s":[)" +
           std::to_string(w - 50) + "," + y + R"(,0]}]},
 "a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,
 "shapes":[{"ty":"gr","nm":"g","it":[{"ty":"rc","d":1,"nm":"r","s":{"a":0,"k":[100,100]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0}},
  {"ty":"fl","nm":"f","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100},"r":1},
  {"ty":"tr","p":{"a":0,"k":[0,0]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},"o":{"a":0,"k":100}}]}],
 "ip":0,"op":)" + std::to_string(frames) + R"(,"st":0,"bm":0}]})";
}

struct RedBox {
    int count = 0;
    double cx = 0, cy = 0;
    // Minimum above and maximum below any pixel index, so the first red pixel sets both. With
    // count 0 these values stay as they are and mean nothing.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
};

RedBox FindRed(const RgbaPicture& picture) {
    RedBox box;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* px = picture.At(x, y);
            // Half-transparent edge pixels mostly fall out here, which is one reason the tests
            // allow a few pixels of tolerance.
            if (px[0] > 128 && px[1] < 64 && px[3] > 128) {
                ++box.count;
                box.cx += x;
                box.cy += y;
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
            }
        }
    }
    if (box.count) {
        // The mean is taken over pixel indices: a square covering 0 to 99 has its centre at 49.5,
        // not 50. The check above avoids dividing by zero.
        box.cx /= box.count;
        box.cy /= box.count;
    }
    return box;
}

class TextStickerEffectTest : public EffectGLTest {
protected:
    void SetUp() override {
        EffectGLTest::SetUp();
        // Test name and process id keep tests that run side by side from sharing a folder.
        folder = fs::temp_directory_path() /
                 ("pm_sticker_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(::getpid()));
        // Clears what an interrupted run with the same process id may have left.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::remove_all(folder);
        EffectGLTest::TearDown();
    }
    std::shared_ptr<TextStickerEffect> MakeSticker(const std::string& json, const std::string& name = "anim.json") {
        // The stream is a temporary and closes at the end of this statement, so the whole file is
        // on disk before the effect can read it. A second call with the same name replaces the
        // file.
        std::ofstream(folder / name, std::ios::binary) << json;
        auto resource = std::make_shared<TextResource>();
        resource->SetItem(folder.string(), "sticker", name, 1);
        return std::make_shared<TextStickerEffect>(resource, nullptr, TimeKey(10000.0));
    }
    // Renders at the block time on a target, preview and canvas of the given sizes.
    RgbaPicture Render(TextStickerEffect& sticker, double timeMs, std::pair<int, int> target,
                       std::pair<int, int> preview, std::pair<int, int> canvas, bool* drawn) {
        auto render = std::make_shared<EffectRenderInfo>(device, pool);
        render->BlockTime() = TimeKey(timeMs);
        render->outputSize = target;
        render->renderSize = preview;
        render->canvasSize = canvas;
        // As with the target size, a result of the right dimensions has to come from filter, not
        // from this 1 x 1 frame.
        auto output = EmptyFrame(1, 1);
        *drawn = sticker.filter(render, nullptr, {}, output);
        lastOutput = output;
        return *drawn ? ReadBack(output) : RgbaPicture();
    }
    static void SetScale(TextStickerEffect& sticker, double scale) {
        // Most tests set the scale before the first render and expect it to hold: the first-frame
        // fit must leave a scale that was set by hand alone. Both axes get the same value, so the
        // square stays square.
        sticker.GetSetting<ValueKey>(TextStickerEffect::kWidthScale)->SetValue(TimeKey(0.0), ValueKey(scale));
        sticker.GetSetting<ValueKey>(TextStickerEffect::kHeightScale)->SetValue(TimeKey(0.0), ValueKey(scale));
    }
    fs::path folder;
    std::shared_ptr<VideoFrame> lastOutput;
};

}  // namespace

TEST_F(TextStickerEffectTest, SpeedAndLoopChooseTheShownFrame) {
    auto sticker = MakeSticker(MovingSquare(500, 500, 3));
    SetScale(*sticker, 1.0);
    // At speed 2 the 3 second animation is over after 1500 ms.
    sticker->GetSetting<ValueKey>(TextStickerEffect::kSpeed)->SetValue(TimeKey(0.0), ValueKey(2.0));
    bool drawn = false;
    const std::pair<int, int> size{500, 500};
    RgbaPicture start = Render(*sticker, 0.0, size, size, size, &drawn);
    ASSERT_TRUE(drawn);
    EXPECT_NEAR(FindRed(start).cx, 50, 3);
    RgbaPicture half = Render(*sticker, 1500.0, size, size, size, &drawn);
    ASSERT_TRUE(drawn);
    SavePng(half, "sticker_speed2_1500");
    const RedBox last = FindRed(half);
    // The last of 90 frames is number 89, with the centre at 50 + 400 * 89 / 90 = 445.6, so the
    // limit lies a little below 450.
    EXPECT_GT(last.cx, 440);  // the last frame, x near 450
    EXPECT_NEAR(last.cy, 250, 3);
    RgbaPicture later = Render(*sticker, 3000.0, size, size, size, &drawn);
    // Twice the playing time without loop: the sticker stays on its last frame instead of
    // vanishing or starting again.
    EXPECT_NEAR(FindRed(later).cx, last.cx, 1.0);

    // A file name of its own keeps this animation from overwriting that of the first sticker.
    auto looping = MakeSticker(MovingSquare(500, 500, 2), "loop.json");
    SetScale(*looping, 1.0);
    looping->GetSetting<bool>(TextStickerEffect::kLoop)->SetValue(TimeKey(0.0), true);
    RgbaPicture loop = Render(*looping, 5000.0, size, size, size, &drawn);
    ASSERT_TRUE(drawn);
    SavePng(loop, "sticker_loop_5000");
    EXPECT_NEAR(FindRed(loop).cx, 250, 4);  // the 1 s point of a 2 s animation

    // The arguments are time in ms, speed, loop and length in seconds. 5 s over 2 s is 2.5 rounds,
    // and looping keeps the 0.5; without loop 1.5 s * 2 / 3 s gives exactly 1, the end.
    EXPECT_DOUBLE_EQ(TextStickerEffect::PlayPosition(5000, 1, true, 2), 0.5);
    EXPECT_DOUBLE_EQ(TextStickerEffect::PlayPosition(1500, 2, false, 3), 1.0);
}

TEST_F(TextStickerEffectTest, FirstFrameFitsTheScaleOnTheSameSettings) {
    struct Case {
        int w, h;
        double fit;
    };
    // Both results are 0.8 * 1080 divided by the height of the animation: 864 / 500 = 1.728 and
    // 864 / 1000 = 0.864. The width plays no part: the second sticker becomes 3456 wide on a
    // canvas of 1920.
    for (const Case& c : {Case{500, 500, 1.728}, Case{4000, 1000, 0.864}}) {
        auto sticker = MakeSticker(MovingSquare(c.w, c.h, 1));
        auto widthSetting = sticker->GetSettingAt(TextStickerEffect::kWidthScale);
        auto heightSetting = sticker->GetSettingAt(TextStickerEffect::kHeightScale);
        bool drawn = false;
        Render(*sticker, 0.0, {1920, 1080}, {1920, 1080}, {1920, 1080}, &drawn);
        ASSERT_TRUE(drawn);
        // The fit has to change the value inside the existing settings; replacing the objects
        // would leave anyone who holds a pointer to them with the old ones.
        EXPECT_EQ(sticker->GetSettingAt(TextStickerEffect::kWidthScale), widthSetting);
        EXPECT_EQ(sticker->GetSettingAt(TextStickerEffect::kHeightScale), heightSetting);
        EXPECT_NEAR(sticker->GetSetting<ValueKey>(TextStickerEffect::kWidthScale)->GetValue(TimeKey(0.0)).value, c.fit,
                    1e-5);
        EXPECT_NEAR(sticker->GetSetting<ValueKey>(TextStickerEffect::kHeightScale)->GetValue(TimeKey(0.0)).value, c.fit,
                    1e-5);
    }
}

TEST_F(TextStickerEffectTest, PreviewTargetHalvesTheDrawnSize) {
    auto sticker = MakeSticker(MovingSquare(500, 500, 3));
    SetScale(*sticker, 1.0);
    bool drawn = false;
    RgbaPicture full = Render(*sticker, 1500.0, {1920, 1080}, {1920, 1080}, {1920, 1080}, &drawn);
    ASSERT_TRUE(drawn);
    // The canvas stays at 1920 x 1080 while the target is half as large, so scale 1 means 0.5
    // target pixels per animation pixel and the 100 pixel square is drawn 50 wide.
    RgbaPicture preview = Render(*sticker, 1500.0, {960, 540}, {960, 540}, {1920, 1080}, &drawn);
    ASSERT_TRUE(drawn);
    SavePng(preview, "sticker_preview_960");
    const RedBox big = FindRed(full);
    const RedBox small = FindRed(preview);
    EXPECT_NEAR(big.maxX - big.minX + 1, 100, 3);
    EXPECT_NEAR(small.maxX - small.minX + 1, 50, 3);
    // At 1500 ms of 3 s the square is in the middle of the animation, so its centre is that of the
    // sticker, and the default position is the middle of the target.
    EXPECT_NEAR(small.cx, 480, 3);  // centred
    EXPECT_NEAR(small.cy, 270, 3);
}

TEST_F(TextStickerEffectTest, PositionZeroPutsTheCentreOnTheBottomLeftCorner) {
    auto sticker = MakeSticker(MovingSquare(500, 500, 3));
    SetScale(*sticker, 1.0);
    sticker->GetSetting<PixPos>(TextStickerEffect::kPosition)->SetValue(TimeKey(0.0), PixPos(0.0f, 0.0f));
    bool drawn = false;
    // Half of the playing time again puts the square on the centre of the sticker. With that
    // centre on the corner, only a quarter of the square is inside, pixels 0 to 49 on both axes.
    RgbaPicture picture = Render(*sticker, 1500.0, {800, 600}, {800, 600}, {800, 600}, &drawn);
    ASSERT_TRUE(drawn);
    SavePng(picture, "sticker_bottom_left");
    const RedBox box = FindRed(picture);
    ASSERT_GT(box.count, 0);
    EXPECT_EQ(box.minX, 0);
    EXPECT_EQ(box.minY, 0);  // row 0 is the bottom
    EXPECT_NEAR(box.maxX, 49, 2);
    EXPECT_NEAR(box.maxY, 49, 2);
}

TEST_F(TextStickerEffectTest, MissingOrBrokenAnimationDrawsNothing) {
    bool drawn = true;
    LogLines log;
    auto broken = MakeSticker("{ not lottie");
    Render(*broken, 0.0, {100, 100}, {100, 100}, {100, 100}, &drawn);
    EXPECT_FALSE(drawn);
    Render(*broken, 40.0, {100, 100}, {100, 100}, {100, 100}, &drawn);
    EXPECT_FALSE(drawn);
    // Counted before the next sticker is made, so its failure cannot add to the number.
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "Cannot read the sticker"), 1);  // tried again, logged once
    // Replaces the broken file under the same name with one of no bytes.
    auto empty = MakeSticker("");
    Render(*empty, 0.0, {100, 100}, {100, 100}, {100, 100}, &drawn);
    EXPECT_FALSE(drawn);
    // No SetItem here, so the resource names no animation and loading has to answer false by
    // itself, without a render.
    auto resource = std::make_shared<TextResource>();
    TextStickerEffect noPath(resource, nullptr, TimeKey(1000.0));
    EXPECT_FALSE(noPath.LoadAnimation());
}

TEST_F(TextStickerEffectTest, TransformRoundTripsAndCloneKeepsTheSettings) {
    auto sticker = MakeSticker(MovingSquare(500, 500, 3));
    bool drawn = false;
    // One frame is drawn first, so the first-frame fit is over before the scale is changed through
    // the transform.
    Render(*sticker, 0.0, {1920, 1080}, {1920, 1080}, {1920, 1080}, &drawn);
    ASSERT_TRUE(drawn);
    TextGeometry geometry;
    // Each field gets a different number, so mixed-up fields show when the values are read back.
    geometry.x = 0.25f;
    geometry.y = 0.75f;
    geometry.angle = 30.0f;
    geometry.width = 0.4f;
    geometry.height = 0.3f;
    sticker->SetTransform(geometry, TimeKey(0.0));
    TextGeometry back;
    sticker->GetTransform(back, TimeKey(0.0));
    EXPECT_FLOAT_EQ(back.x, 0.25f);
    EXPECT_FLOAT_EQ(back.y, 0.75f);
    EXPECT_FLOAT_EQ(back.angle, 30.0f);
    EXPECT_NEAR(back.width, 0.4f, 1e-5);
    EXPECT_NEAR(back.height, 0.3f, 1e-5);
    // The anchor was not set above; it is read back as the position.
    EXPECT_FLOAT_EQ(back.anchorX, 0.25f);

    auto clone = std::dynamic_pointer_cast<TextStickerEffect>(sticker->Clone(nullptr));
    ASSERT_TRUE(clone);
    // The clone has not been rendered yet, but it already knows the animation's width, and its
    // transform gives the same fractions.
    EXPECT_FLOAT_EQ(clone->State().width, 500.0f);
    EXPECT_EQ(clone->GetCtrlName(), "TextStickerCtrl");
    TextGeometry cloned;
    clone->GetTransform(cloned, TimeKey(0.0));
    EXPECT_NEAR(cloned.width, 0.4f, 1e-5);
}

TEST_F(TextStickerEffectTest, FrameThatCannotBeDrawnAnswersFalse) {
    auto sticker = MakeSticker(MovingSquare(500, 500, 3));
    LogLines log;
    // Armed just before the render that is to fail; the next begin works again, so one failed
    // frame must not leave the sticker unusable.
    sticker->Surface().FailNextBeginForTest();
    bool drawn = true;
    Render(*sticker, 0.0, {500, 500}, {500, 500}, {500, 500}, &drawn);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "cannot be drawn"), 1);
    Render(*sticker, 0.0, {500, 500}, {500, 500}, {500, 500}, &drawn);
    EXPECT_TRUE(drawn);
}

TEST_F(TextStickerEffectTest, AngleTurnsTheStickerClockwiseOnScreen) {
    auto sticker = MakeSticker(MovingSquare(500, 500, 3));
    SetScale(*sticker, 1.0);
    // Turning clockwise takes left to up, so row 250 + 200 = 450 is expected. The other direction
    // would put the square at row 50.
    sticker->GetSetting<Angle>(TextStickerEffect::kAngle)->SetValue(TimeKey(0.0), Angle(90.0f));
    bool drawn = false;
    RgbaPicture picture = Render(*sticker, 0.0, {500, 500}, {500, 500}, {500, 500}, &drawn);
    ASSERT_TRUE(drawn);
    SavePng(picture, "sticker_turned_90");
    // The square 200 px left of the centre ends up 200 px above it (texture rows grow upwards).
    const RedBox box = FindRed(picture);
    EXPECT_NEAR(box.cx, 250, 3);
    EXPECT_NEAR(box.cy, 450, 3);
}

// With HDR output the sticker is drawn in 8 bits on a pooled texture and brought into a half-float
// output through the input transform: the same picture, in linear light at the SDR reference white.
TEST_F(TextStickerEffectTest, HdrOutputIsTheSamePictureInLinearLight) {
    auto sticker = MakeSticker(MovingSquare(500, 500, 3));
    SetScale(*sticker, 1.0);
    bool drawn = false;
    const std::pair<int, int> size{200, 120};
    // Target and canvas are equal, so nothing is scaled down: the 500 x 500 sticker is cut to its
    // middle, and the square there fits into the 120 rows. That gives about 10000 opaque and 14000
    // clear pixels, far above the limits below.
    const RgbaPicture sdr = Render(*sticker, 1500.0, size, size, size, &drawn);
    ASSERT_TRUE(drawn);
    ASSERT_EQ(lastOutput->GetTexture()->GetFormat(), ImagePixelFormat::RGBA);
    ASSERT_GT(FindRed(sdr).count, 0);
    std::vector<float> hdr;
    {
        HdrOutputScope scope;
        const size_t frames = pool->FrameCount();
        Render(*sticker, 1500.0, size, size, size, &drawn);
        ASSERT_TRUE(drawn);
        EXPECT_GT(pool->FrameCount(), frames) << "drawn on a pooled 8-bit texture first";
        ASSERT_EQ(lastOutput->GetTexture()->GetFormat(), ImagePixelFormat::RGBA16F);
        EXPECT_EQ(lastOutput->GetWidth(), 200);
        EXPECT_EQ(lastOutput->GetHeight(), 120);
        // Read while the scope is still open and before another render can replace lastOutput.
        hdr = ReadBackFloats(lastOutput);
    }
    int opaque = 0, clear = 0;
    EXPECT_TRUE(HdrMatchesSdr(sdr, hdr, &opaque, &clear));
    EXPECT_GT(opaque, 1000);
    EXPECT_GT(clear, 1000);
    // Checked after the block has closed: a default left at half-float would change the output of
    // tests that run later in the same process.
    EXPECT_FALSE(DefaultTextureIsHalfFloat()) << "the scope put the default back";
}
