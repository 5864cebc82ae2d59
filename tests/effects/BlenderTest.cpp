/*
 * Renders the blend effect on 32x16 frames and compares the pixels read back with values worked
 * out on the CPU. Two-colour pictures are uploaded as base and source, an effect is made by one
 * shared resource, its settings are written, and filter draws into a frame that is then read back.
 * The fixture's render record supplies the output size and the clocks that keyed settings are read
 * at. The settings tests need no fixture and cover ids, defaults, cloning and the choice of clock.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "src/gl/frames/VideoFrame.h"
#include "EffectGLHarness.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/geometry/Blender/Blender.h"
#include "src/effects/geometry/Blender/BlenderResource.h"
#include "src/effects/geometry/EffectRenderInfo.h"
#include "src/effects/geometry/FrameTimeForSetting.h"

namespace {

// The colour seam lies between columns 15 and 16; the pixel checks sample columns 2 to 5 and 29 to
// 30, well away from it.
constexpr int kW = 32, kH = 16;

// Left half of the picture one colour, right half another, so modes show per pixel.
RgbaPicture Halves(const uint8_t left[4], const uint8_t right[4]) {
    // Both ends of the copied range must come from the same array, so the side is chosen twice
    // with the same test. Four bytes are copied, alpha included.
    RgbaPicture p(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            std::copy(x < kW / 2 ? left : right, (x < kW / 2 ? left : right) + 4, p.At(x, y));
    return p;
}

// The duration decides which clock the opacity setting follows: none gives time mode 1, one
// created with its flag true gives time mode 0. The resource is static, so the effects of all
// tests come from one instance.
std::shared_ptr<Blender> MakeBlender(std::shared_ptr<BlockDuration> duration = nullptr) {
    static auto resource = std::make_shared<BlenderResource>();
    return std::dynamic_pointer_cast<Blender>(resource->CreateEffect(std::move(duration)));
}

class BlenderRender : public EffectGLTest {
protected:
    void SetUp() override {
        EffectGLTest::SetUp();
        render = std::make_shared<EffectRenderInfo>(device, pool);
        // Outputs start as 4x4 frames, yet the result read back is 32 wide, so the drawn size
        // follows this record and not the frame handed in.
        render->renderSize = {kW, kH};
    }
    std::shared_ptr<EffectRenderInfo> render;
};

// Gives the largest difference of one channel, not a sum: {200, 40} against {199, 42} gives 2.
int Diff(const uint8_t* a, const uint8_t* b, int channels) {
    int worst = 0;
    for (int c = 0; c < channels; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
    return worst;
}

}  // namespace

TEST(BlenderSettings, IdsDefaultsAndTimeModes) {
    auto effect = MakeBlender();
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->GetResourceUuid(), "Blender");
    ASSERT_TRUE(effect->GetModeSetting());
    ASSERT_TRUE(effect->GetOpacitySetting());
    EXPECT_EQ(effect->GetModeSetting()->GetId(), "BlenderMode");
    EXPECT_EQ(effect->GetOpacitySetting()->GetId(), "BlenderOpacity");
    EXPECT_EQ(effect->GetModeSetting()->GetValue(TimeKey(0.0)), 0);
    EXPECT_DOUBLE_EQ(effect->GetOpacitySetting()->GetValue(TimeKey(0.0)).value, 1.0);
    EXPECT_FALSE(effect->GetOpacitySetting()->IsInRange(ValueKey(1.5)));
    EXPECT_EQ(effect->GetOpacitySetting()->GetTimeMode(), 1);

    auto curved = MakeBlender(BlockDuration::Create(TimeKey(4000.0), true, nullptr));
    ASSERT_TRUE(curved);
    EXPECT_EQ(curved->GetOpacitySetting()->GetTimeMode(), 0);

    // 16 differs from the default 0, so a clone that dropped the value would show.
    effect->GetModeSetting()->SetValue(TimeKey(0.0), 16);
    auto clone = std::dynamic_pointer_cast<Blender>(effect->Clone(nullptr));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetModeSetting()->GetValue(TimeKey(0.0)), 16);
}

TEST(BlenderSettings, FrameTimeForSettingThreeCases) {
    // The pipeline's own render record carries the times as well as the effects' extended one.
    for (std::shared_ptr<VideoUniversalInfo> info :
         {std::make_shared<VideoUniversalInfo>(),
          std::shared_ptr<VideoUniversalInfo>(std::make_shared<EffectRenderInfo>())}) {
        // Three different times, so each result below tells which clock was read. The accessors
        // write straight into slots 1, 2 and 3 of times.
        info->FileTime() = TimeKey(700.0);
        info->SourceBlockTime() = TimeKey(300.0);
        info->BlockTime() = TimeKey(50.0);
        EXPECT_DOUBLE_EQ(info->times[1].value, 700.0);
        EXPECT_DOUBLE_EQ(info->times[2].value, 300.0);
        EXPECT_DOUBLE_EQ(info->times[3].value, 50.0);
        auto blockKeyed = MakeBlender()->GetOpacitySetting();
        auto fileKeyed =
            MakeBlender(BlockDuration::Create(TimeKey(4000.0), true, nullptr))->GetOpacitySetting();
        // Time mode 1 reads the source block time, time mode 0 the file time, and no setting at
        // all falls back to the block time.
        EXPECT_DOUBLE_EQ(FrameTimeForSetting(info, blockKeyed).value, 300.0);
        EXPECT_DOUBLE_EQ(FrameTimeForSetting(info, fileKeyed).value, 700.0);
        EXPECT_DOUBLE_EQ(FrameTimeForSetting(info, nullptr).value, 50.0);
    }
    // A plain UniversalInfo carries none of these clocks, so the result is 0.
    EXPECT_DOUBLE_EQ(FrameTimeForSetting(std::make_shared<UniversalInfo>(), nullptr).value, 0.0);
}

TEST_F(BlenderRender, NoBaseNormalEqualsSourceWhereOpaque) {
    const uint8_t opaque[4] = {200, 40, 90, 255}, clear[4] = {0, 0, 0, 0};
    auto input = Upload(Halves(opaque, clear));
    // Mode 99 has to give the same picture as mode 0 when there is no base.
    for (int mode : {0, 99}) {
        auto effect = MakeBlender();
        effect->GetModeSetting()->SetValue(TimeKey(0.0), mode);
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(render, nullptr, {input}, output)) << mode;
        RgbaPicture out = ReadBack(output);
        ASSERT_EQ(out.width, kW);
        EXPECT_LE(Diff(out.At(3, 5), opaque, 4), 1) << mode;
        EXPECT_EQ(out.At(kW - 2, 5)[3], 0) << "transparent where the source is";
        // A base whose texture holds no valid content counts as none.
        auto stale = EmptyFrame(kW, kH);
        auto second = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(render, stale, {input}, second));
        RgbaPicture again = ReadBack(second);
        EXPECT_LE(Diff(again.At(3, 5), opaque, 4), 1);
        EXPECT_EQ(again.At(kW - 2, 5)[3], 0);
    }
    // An empty input list and a record that is not a video one both make filter return false.
    EXPECT_FALSE(MakeBlender()->filter(render, nullptr, {}, EmptyFrame(4, 4)));
    EXPECT_FALSE(
        MakeBlender()->filter(std::make_shared<UniversalInfo>(), nullptr, {input}, EmptyFrame(4, 4)));
}

TEST_F(BlenderRender, ModesMatchTheirFormulas) {
    const uint8_t b1[4] = {200, 100, 30, 255}, b2[4] = {20, 240, 128, 255};
    const uint8_t s1[4] = {60, 220, 250, 255}, s2[4] = {180, 10, 128, 255};
    auto base = Upload(Halves(b1, b2));
    auto input = Upload(Halves(s1, s2));
    const double opacity = 0.6;
    struct Case {
        int mode;
        double (*f)(double b, double s);
    };
    // For the left red channel, b = 200 and s = 60: mode 0 gives 200 + (60 - 200) x 0.6 = 116,
    // mode 2 blends to 47 and gives 108, mode 16 blends to 140 and gives 164.
    const Case cases[] = {
        {0, [](double, double s) { return s; }},
        {2, [](double b, double s) { return b * s; }},
        {16, [](double b, double s) { return std::abs(s - b); }},
    };
    for (const Case& c : cases) {
        auto effect = MakeBlender();
        effect->GetModeSetting()->SetValue(TimeKey(0.0), c.mode);
        effect->GetOpacitySetting()->SetValue(TimeKey(0.0), ValueKey(opacity));
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(render, base, {input}, output));
        RgbaPicture out = ReadBack(output);
        for (auto [x, bp, sp] : {std::tuple{2, b1, s1}, std::tuple{kW - 3, b2, s2}}) {
            for (int ch = 0; ch < 3; ++ch) {
                const double b = bp[ch] / 255.0, s = sp[ch] / 255.0;
                const double want = b + (c.f(b, s) - b) * opacity;  // both opaque: mix by alpha x opacity
                EXPECT_NEAR(out.At(x, 7)[ch] / 255.0, want, 2.0 / 255.0) << "mode " << c.mode << " ch " << ch;
            }
            EXPECT_EQ(out.At(x, 7)[3], 255);
        }
        // HasFailure covers the whole test, so once one mode has failed the pictures of the later
        // modes are saved too.
        if (HasFailure()) SavePng(out, "blender_mode" + std::to_string(c.mode));
    }
}

TEST_F(BlenderRender, KeyedOpacityReadsHalfMidBlock) {
    const uint8_t black[4] = {0, 0, 0, 255}, white[4] = {255, 255, 255, 255};
    auto base = Upload(Halves(black, black));
    auto input = Upload(Halves(white, white));
    for (bool curve : {false, true}) {
        auto effect = MakeBlender(BlockDuration::Create(TimeKey(2000.0), curve, nullptr));
        auto opacity = effect->GetOpacitySetting();
        auto linear = std::dynamic_pointer_cast<LinearDynamicSetting<ValueKey>>(opacity);
        ASSERT_TRUE(linear);
        // The last keyframe goes at the setting's own duration, so half of it is the point where
        // the opacity is 0.5.
        const double end = opacity->GetDuration().value;
        linear->AddKeyframe(TimeKey(0.0));
        linear->SetValue(TimeKey(0.0), ValueKey(0.0));
        linear->AddKeyframe(TimeKey(end));
        linear->SetValue(TimeKey(end), ValueKey(1.0));
        // Only the time of the setting's own domain is the middle of the block.
        render->FileTime() = TimeKey(curve ? end / 2 : 0.0);
        // The record is shared by both passes, so both clocks are written each time. The clock
        // that must not be read stays at 0, where the opacity is 0 and the picture would be black.
        render->SourceBlockTime() = TimeKey(curve ? 0.0 : end / 2);
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(render, base, {input}, output));
        RgbaPicture out = ReadBack(output);
        // White over black at opacity 0.5 is 127.5, hence 128 with a tolerance of 2.
        EXPECT_NEAR(out.At(5, 5)[0], 128, 2) << (curve ? "file time" : "block time");
    }
}

TEST_F(BlenderRender, MaskModeReverse) {
    const uint8_t opaque[4] = {255, 255, 255, 255}, clear[4] = {0, 0, 0, 0};
    const uint8_t baseColour[4] = {30, 160, 90, 255};
    auto base = Upload(Halves(baseColour, baseColour));
    auto input = Upload(Halves(opaque, clear));
    auto effect = MakeBlender();
    // With both flags on, the source only acts through its alpha: the base stays where that is 0
    // and goes where it is 255. The white of the source must not reach the output.
    effect->SetMaskMode(true, true);
    auto output = EmptyFrame(4, 4);
    ASSERT_TRUE(effect->filter(render, base, {input}, output));
    RgbaPicture out = ReadBack(output);
    EXPECT_EQ(out.At(3, 3)[3], 0) << "an opaque source clears the base";
    EXPECT_LE(Diff(out.At(kW - 3, 3), baseColour, 4), 1) << "a transparent source keeps the base";
}
