/*
 * Checks the background drawn behind a picture: how far a rotated quad must be scaled to cover the
 * render, how the settings survive copying, and what each pattern draws. The render tests switch
 * on the background flag, choose a pattern, run the filter and compare the read-back with colours
 * worked out by hand. Most of them use a fully transparent input so that the background shows
 * alone. The blur also needs the source frame, and the picture pattern a second input.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "src/model/effectmodel/SettingGroup.h"
#include "src/gl/frames/VideoFrame.h"
#include "EffectGLHarness.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/ColorValuePair.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/effectmodel/Attribute/SettingResource.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/look/Background/BlockBGP.h"
#include "src/effects/look/Background/BlockBGPResource.h"
#include "src/foundation/utils/Geometry.h"

namespace {

std::shared_ptr<BlockBGP> MakeBackground() {
    static auto resource = std::make_shared<BlockBGPResource>();
    return std::dynamic_pointer_cast<BlockBGP>(resource->CreateEffect(nullptr));
}

// The angle is in degrees. The end colour matters only when `gradual` is true; a solid background
// takes the start colour.
ColorValuePair Pair(ColorValue start, ColorValue end, bool gradual, double rotate) {
    ColorValuePair pair;
    pair.start = start;
    pair.end = end;
    pair.changingGradual = gradual;
    pair.rotate = ValueKey(rotate);
    return pair;
}

}  // namespace

TEST(CoverScale, ExactAndRayCases) {
    struct Case {
        double sw, sh, tw, th, degrees, wantX, wantY, tolerance;
    };
    // Scales are relative to the target. At 90 degrees the 1080 side has to span 1920, so both
    // scales are 1920 / 1080 = 16 / 9. A 4000 x 3000 source fitted to the width of 1920 is 1440
    // high, which is 4/3 of 1080. The 0.5 degree case has a wider tolerance because its expected
    // values are rounded to three decimals.
    const Case cases[] = {
        {1920, 1080, 1920, 1080, 0, 1.0, 1.0, 1e-12},
        {1920, 1080, 1920, 1080, 180, 1.0, 1.0, 1e-12},
        {1920, 1080, 1920, 1080, 90, 16.0 / 9.0, 16.0 / 9.0, 1e-9},
        {1920, 1080, 1920, 1080, -90, 16.0 / 9.0, 16.0 / 9.0, 1e-9},
        {1000, 1000, 1000, 1000, 45, std::sqrt(2.0), std::sqrt(2.0), 1e-9},
        {4000, 3000, 1920, 1080, 0, 1.0, 4.0 / 3.0, 1e-12},
        {4000, 3000, 1920, 1080, 0.5, 1.349, 1.798, 2e-3},
        // A whole angle that is not a multiple of 90 takes the ray rule.
        {1000, 1000, 1000, 1000, 30, std::cos(kPi / 6) + std::sin(kPi / 6),
         std::cos(kPi / 6) + std::sin(kPi / 6), 1e-9},
    };
    for (const Case& k : cases) {
        const PairF scale = CoverScale(PairF(k.sw, k.sh), PairF(k.tw, k.th), ValueKey(k.degrees));
        EXPECT_NEAR(scale.x.value, k.wantX, k.tolerance) << k.sw << "x" << k.sh << " at " << k.degrees;
        EXPECT_NEAR(scale.y.value, k.wantY, k.tolerance) << k.sw << "x" << k.sh << " at " << k.degrees;
    }
}

TEST(BlockBGPSettings, PatternGroupAndJson) {
    auto effect = MakeBackground();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetResourceUuid(), "BlockBGP");
    auto list = effect->GetSettings();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->GetId(), "BackgroundColor");
    EXPECT_EQ(list[1]->GetId(), "BackgroundBlurLevel");
    EXPECT_EQ(list[2]->GetId(), "BackgroundColorImage");
    EXPECT_EQ(effect->GetIndexedIntSetting()->GetValue(TimeKey(0.0)), 1);
    ASSERT_NE(effect->GetImageSetting(), nullptr);
    ASSERT_NE(effect->GetSettingGroup(), nullptr);
    EXPECT_EQ(effect->GetSettingGroup()->GetGroupName(), "Pattern");
    EXPECT_EQ(effect->GetSettingGroup()->GetItems().size(), 4u);
    EXPECT_EQ(effect->GetPattern(), BlockBGP::kPatternNone);
    // Valid codes run from 0 to 3, one for each of the group's four items, so 4 is the first one
    // refused.
    EXPECT_FALSE(effect->SetPattern(4));

    // The chosen pattern and colour survive the effect's JSON and a clone.
    ASSERT_TRUE(effect->SetPattern(BlockBGP::kPatternBlur));
    effect->GetColorSetting()->SetValue(TimeKey(0.0), Pair({10, 20, 30, 255}, {0, 0, 0, 255}, false, 15.0));
    rapidjson::Document document;
    rapidjson::Value json = effect->Serialize(document);
    // A new effect starts with the empty pattern, so the blur found after loading can only have
    // come from the JSON.
    auto loaded = MakeBackground();
    ASSERT_TRUE(loaded->Unserialize(json));
    EXPECT_EQ(loaded->GetPattern(), BlockBGP::kPatternBlur);
    EXPECT_EQ(loaded->GetColorSetting()->GetValue(TimeKey(0.0)).start.g, 20);
    auto copy = std::dynamic_pointer_cast<BlockBGP>(effect->Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPattern(), BlockBGP::kPatternBlur);
}

class BlockBGPRender : public EffectGLTest {
protected:
    // The base SetUp has to run first, as it creates the render info whose flag is set here.
    void SetUp() override {
        EffectGLTest::SetUp();
        info->renderBackground = true;
    }
    // A transparent picture, so the output shows the background alone.
    std::shared_ptr<VideoFrame> Clear(int w, int h) {
        // The render size follows the input, so an effect drawing at either size gives the same
        // dimensions.
        info->renderSize = {w, h};
        return Upload(RgbaPicture(w, h));
    }
};

TEST_F(BlockBGPRender, NothingWithoutTheFlagOrAPattern) {
    auto input = Clear(16, 16);
    auto source = Upload(RgbaPicture(16, 16));
    auto effect = MakeBackground();
    // Flag, source and input are all in place here; the pattern alone makes the filter refuse.
    EXPECT_FALSE(effect->filter(info, source, {input}, EmptyFrame(4, 4)));  // the empty pattern
    info->renderBackground = false;
    for (int code = 0; code < 4; ++code) {
        ASSERT_TRUE(effect->SetPattern(code));
        // 5 x 5 differs from the 16 x 16 render, so an output resized before the refusal would
        // show in the width.
        auto output = Upload(RgbaPicture(5, 5));
        EXPECT_FALSE(effect->filter(info, source, {input, source}, output)) << code;
        int w = 0, h = 0;
        output->GetTexture()->GetSize(w, h);
        EXPECT_EQ(w, 5) << "the output is left as it was";
    }
    info->renderBackground = true;
    // The blur needs the source frame, the picture a second input, and no group means no pattern.
    effect->SetPattern(BlockBGP::kPatternBlur);
    EXPECT_FALSE(effect->filter(info, nullptr, {input}, EmptyFrame(4, 4)));
    effect->SetPattern(BlockBGP::kPatternPicture);
    EXPECT_FALSE(effect->filter(info, nullptr, {input}, EmptyFrame(4, 4)));
    effect->SetSettingGroup(nullptr);
    EXPECT_FALSE(effect->filter(info, source, {input}, EmptyFrame(4, 4)));
}

TEST_F(BlockBGPRender, SolidAndGradientColours) {
    auto input = Clear(40, 20);
    auto effect = MakeBackground();
    effect->SetPattern(BlockBGP::kPatternColor);
    // A solid colour ignores the end colour; `ha` false draws it opaque whatever its alpha.
    effect->GetColorSetting()->SetValue(TimeKey(0.0),
                                        Pair({200, 100, 50, 80, false}, {0, 0, 255, 255}, false, 0.0));
    auto output = EmptyFrame(4, 4);
    ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
    RgbaPicture out = ReadBack(output);
    ASSERT_EQ(out.width, 40);
    // The left edge, the middle and the right edge, so a gradient drawn by mistake would not pass.
    for (int x : {0, 20, 39}) {
        const uint8_t* p = out.At(x, 10);
        EXPECT_EQ(p[0], 200);
        EXPECT_EQ(p[1], 100);
        EXPECT_EQ(p[2], 50);
        EXPECT_EQ(p[3], 255);
    }
    // A gradient runs from the start at the left edge to the end at the right, column by column.
    effect->GetColorSetting()->SetValue(TimeKey(0.0), Pair({250, 0, 0, 255}, {0, 0, 250, 255}, true, 0.0));
    ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
    out = ReadBack(output);
    int worst = 0;
    for (int x = 0; x < 40; ++x) {
        // Colours are taken at pixel centres: column 0 has u = 0.5 / 40 = 0.0125, so red is 246.9,
        // rounded to 247, and blue is 3.1, rounded to 3.
        const double u = (x + 0.5) / 40.0;
        worst = std::max(worst, std::abs(out.At(x, 5)[0] - static_cast<int>(std::lround(250 * (1 - u)))));
        worst = std::max(worst, std::abs(out.At(x, 15)[2] - static_cast<int>(std::lround(250 * u))));
    }
    EXPECT_LE(worst, 1);
    if (worst > 1) SavePng(out, "bgp_gradient");
}

TEST_F(BlockBGPRender, RotatedQuadsCoverTheRender) {
    auto effect = MakeBackground();
    effect->SetPattern(BlockBGP::kPatternColor);
    for (double degrees : {30.0, 45.0, 90.0, 137.5}) {
        // One wide and one square render, since the scale needed to cover depends on the shape as
        // well as the angle.
        for (auto size : {std::pair{48, 27}, std::pair{30, 30}}) {
            auto input = Clear(size.first, size.second);
            effect->GetColorSetting()->SetValue(TimeKey(0.0),
                                                Pair({0, 180, 90, 255}, {0, 180, 90, 255}, false, degrees));
            auto output = EmptyFrame(4, 4);
            ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
            RgbaPicture out = ReadBack(output);
            // Counts pixels that lack the full fill colour. Start and end are the same, so a
            // differing pixel means the quad does not reach it.
            int uncovered = 0;
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x)
                    uncovered += out.At(x, y)[3] != 255 || out.At(x, y)[1] != 180;
            EXPECT_EQ(uncovered, 0) << degrees << " degrees on " << size.first << "x" << size.second;
        }
    }
}

TEST_F(BlockBGPRender, PictureFillsByHeightFromTheLeft) {
    // A 2:1 picture over a square input: scaled to the input's height, its left half shows.
    RgbaPicture picture(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = picture.At(x, y);
            // Steps of 8 and 16 make every column and row distinct and still fit a byte: 31 * 8 =
            // 248 and 15 * 16 = 240.
            p[0] = static_cast<uint8_t>(x * 8);
            p[1] = static_cast<uint8_t>(y * 16);
            p[2] = 40;
            p[3] = 255;
        }
    auto patternFrame = Upload(picture);
    auto input = Clear(16, 16);
    auto effect = MakeBackground();
    effect->SetPattern(BlockBGP::kPatternPicture);
    // With the input alone there is no picture to draw; the pattern's frame has to come as the
    // second input.
    EXPECT_FALSE(effect->filter(info, nullptr, {input}, EmptyFrame(4, 4)));
    auto output = EmptyFrame(4, 4);
    ASSERT_TRUE(effect->filter(info, nullptr, {input, patternFrame}, output));
    RgbaPicture out = ReadBack(output);
    ASSERT_EQ(out.width, 16);
    int worst = 0;
    // The heights are equal, so the scale is 1 and pixels compare one to one. A centred picture
    // would be off by 8 columns, or 64 levels of red.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(out.At(x, y)[c] - picture.At(x, y)[c]));
    EXPECT_LE(worst, 2);
    if (worst > 2) SavePng(out, "bgp_picture");
}

TEST_F(BlockBGPRender, BlurOfAFlatSourceAndThePictureOnTop) {
    // Blurring a flat colour gives the same colour at any strength, so the result can be checked
    // without modelling the blur.
    RgbaPicture flat(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            uint8_t* p = flat.At(x, y);
            p[0] = 30;
            p[1] = 140;
            p[2] = 220;
            p[3] = 255;
        }
    auto source = Upload(flat);
    // The picture: opaque in its left half, transparent in its right.
    RgbaPicture top(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 12; ++x) {
            uint8_t* p = top.At(x, y);
            p[0] = 255;
            p[3] = 255;
        }
    // Set by hand because this test uploads its own picture and does not go through Clear.
    info->renderSize = {24, 24};
    auto input = Upload(top);
    auto effect = MakeBackground();
    effect->SetPattern(BlockBGP::kPatternBlur);
    effect->GetIndexedIntSetting()->SetValue(TimeKey(0.0), 5);
    auto output = EmptyFrame(4, 4);
    ASSERT_TRUE(effect->filter(info, source, {input}, output));
    RgbaPicture out = ReadBack(output);
    // (3, 3) lies in the opaque half, where the picture hides the background; (20, 20) lies in the
    // transparent half, where the blurred source shows through.
    EXPECT_EQ(out.At(3, 3)[0], 255);
    EXPECT_EQ(out.At(3, 3)[1], 0);
    EXPECT_NEAR(out.At(20, 20)[0], 30, 1);
    EXPECT_NEAR(out.At(20, 20)[1], 140, 1);
    EXPECT_NEAR(out.At(20, 20)[2], 220, 1);
    EXPECT_EQ(out.At(20, 20)[3], 255);
}
