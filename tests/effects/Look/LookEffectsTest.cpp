/*
 * Checks the look effects in two ways: through their settings alone, and by rendering with them
 * and comparing pixels. The settings tests need no GL fixture; the LookRender tests take the
 * device, the info object and the upload and read-back helpers from EffectGLTest. A typical render
 * test uploads a small generated picture, makes an effect through its resource, sets values, calls
 * filter and reads the output back. The values must be set before filter runs, and its result says
 * whether the effect drew. The pixels are then held against the CPU formulas in lookexpect,
 * usually with one level of tolerance.
 */
#include <cmath>
#include <memory>
#include <random>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "src/gl/frames/VideoFrame.h"
#include "EffectGLHarness.h"
#include "LookExpect.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/look/DenoiseAI/DenoiseAI.h"
#include "src/effects/look/DenoiseAI/DenoiseAIResource.h"
#include "src/effects/geometry/FullFramePass.h"
#include "src/effects/look/Sharpen/Sharpen.h"
#include "src/effects/look/Sharpen/SharpenResource.h"
#include "src/effects/look/VideoSettings/VideoSettings.h"
#include "src/effects/look/VideoSettings/VideoSettingsResource.h"
#include "src/effects/look/Vignetter/Vignetter.h"
#include "src/effects/look/Vignetter/VignetterResource.h"

using namespace lookexpect;

namespace {

// Creates an effect the way a resource does and casts it to its concrete type. The cast yields
// null when the resource makes something else, which is why several tests assert on the pointer
// before using it.
template <typename Effect, typename Resource>
std::shared_ptr<Effect> Make(std::shared_ptr<BlockDuration> duration = nullptr) {
    // One resource exists for each Effect and Resource pair and lives until the program ends, so
    // every test that makes the same effect shares it. Changes to an effect belong on the returned
    // object, not on the resource.
    static auto resource = std::make_shared<Resource>();
    return std::dynamic_pointer_cast<Effect>(resource->CreateEffect(std::move(duration)));
}

// A picture with detail everywhere: gradients, a bright square and a diagonal line.
RgbaPicture Detail(int w, int h) {
    RgbaPicture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p.At(x, y);
            // Integer division keeps the ramp inside a byte: at width 24 red runs from 40 to 40 +
            // 23 * 160 / 24 = 193. Green stays below 200 in the same way, so the gradients never
            // wrap.
            px[0] = static_cast<uint8_t>(40 + x * 160 / w);
            px[1] = static_cast<uint8_t>(60 + y * 140 / h);
            // The bounds are strict and use integer thirds. At 24 x 16 the bright square covers x
            // 9 to 11 and y 6 to 9.
            px[2] = (x > w / 3 && x < w / 2 && y > h / 3 && y < 2 * h / 3) ? 230 : 50;
            // Runs after the gradient has been written, so the line replaces green where the two
            // meet. The line is three pixels wide in each row, apart from the borders.
            if (std::abs(x - y) < 2) px[1] = 20;
            px[3] = 255;
        }
    return p;
}

// An opaque picture of a single level, so a change in any pixel can only come from the effect or
// from what a test paints on top.
RgbaPicture Grey(int w, int h, uint8_t level) {
    RgbaPicture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p.At(x, y);
            px[0] = px[1] = px[2] = level;
            px[3] = 255;
        }
    return p;
}

}  // namespace

TEST(LookEffectSettings, KeysDefaultsAndResources) {
    auto settings = Make<VideoSettings, VideoSettingsResource>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetResourceUuid(), "VideoSettings");
    ASSERT_EQ(settings->GetSettings().size(), 1u);
    // Compares pointers, not values: the enable setting and the deinterlace setting have to be the
    // same object.
    EXPECT_EQ(settings->GetEnableSetting(), settings->GetForceDeinterlaceSetting());
    EXPECT_EQ(settings->GetForceDeinterlaceSetting()->GetId(), "VideoSettings_ForceDeinterlace");

    auto denoise = Make<DenoiseAI, DenoiseAIResource>();
    ASSERT_NE(denoise, nullptr);
    EXPECT_EQ(denoise->GetResourceUuid(), "DenoiseAI");
    // Denoise starts switched off while sharpen, below, starts switched on. DefaultsDrawNothing
    // depends on this difference.
    EXPECT_FALSE(denoise->GetEnabledSetting()->GetValue(TimeKey(0.0)));
    EXPECT_EQ(denoise->GetTemplateRadiusSetting()->GetValue(TimeKey(0.0)), 1);
    EXPECT_EQ(denoise->GetSearchRadiusSetting()->GetValue(TimeKey(0.0)), 3);
    EXPECT_FLOAT_EQ(denoise->GetStrengthSetting()->GetValue(TimeKey(0.0)), 10.0f);
    EXPECT_EQ(denoise->GetStrengthSetting()->GetName(), "Strength");
    EXPECT_FALSE(denoise->GetTypeSetting()->IsVisible());

    auto sharpen = Make<Sharpen, SharpenResource>();
    ASSERT_NE(sharpen, nullptr);
    EXPECT_TRUE(sharpen->GetEnabledSetting()->GetValue(TimeKey(0.0)));
    EXPECT_EQ(sharpen->GetValueSetting()->GetId(), "SharpenValue");
    EXPECT_EQ(sharpen->GetValueSetting()->GetUniformName(), "amount");

    auto vignette = Make<Vignetter, VignetterResource>();
    ASSERT_NE(vignette, nullptr);
    const char* keys[] = {"VignetterEnabled",   "VignetterAmount",  "VignetterSize",
                          "VignetterRoundness", "VignetterFeather", "VignetterInnerlight"};
    auto list = vignette->GetSettings();
    // Has to stop the test on a mismatch, because the loop below indexes six entries without
    // looking at the size again. The loop also fixes the order of the settings.
    ASSERT_EQ(list.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(list[i]->GetId(), keys[i]);
    EXPECT_EQ(vignette->GetFeatherSetting()->GetValue(TimeKey(0.0)).value, 50.0);
    EXPECT_EQ(vignette->GetSizeSetting()->GetUniformName(), "size");

    // A clone carries the changed values.
    vignette->GetAmountSetting()->SetValue(TimeKey(0.0), ValueKey(-40.0));
    // The amount is changed before cloning, so a clone that merely started from the defaults would
    // fail here. The denoise strength gets the same treatment below.
    auto copy = std::dynamic_pointer_cast<Vignetter>(vignette->Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetAmountSetting()->GetValue(TimeKey(0.0)).value, -40.0);
    denoise->GetStrengthSetting()->SetValue(TimeKey(0.0), 3.5f);
    auto denoiseCopy = std::dynamic_pointer_cast<DenoiseAI>(denoise->Clone(nullptr));
    EXPECT_FLOAT_EQ(denoiseCopy->GetStrengthSetting()->GetValue(TimeKey(0.0)), 3.5f);
}

TEST(LookEffectSettings, SpeedCurveBlocksKeyInFileTime) {
    // The two durations differ only in the second argument. Sharpen answers with time mode 0 when
    // it is true and 1 when it is false; denoise gives 1 even with the curved one.
    auto curved = BlockDuration::Create(TimeKey(4000.0), true, nullptr);
    auto sharpen = Make<Sharpen, SharpenResource>(curved);
    EXPECT_EQ(sharpen->GetValueSetting()->GetTimeMode(), 0);
    auto plain = Make<Sharpen, SharpenResource>(BlockDuration::Create(TimeKey(4000.0), false, nullptr));
    EXPECT_EQ(plain->GetValueSetting()->GetTimeMode(), 1);
    // The denoise settings stay in block time whatever the curve.
    EXPECT_EQ((Make<DenoiseAI, DenoiseAIResource>(curved)->GetStrengthSetting()->GetTimeMode()), 1);
}

class LookRender : public EffectGLTest {
protected:
    // Whether the painter has a program of that name already (asking with no sources builds nothing).
    bool HasProgram(const char* name) {
        // Zero means no program under that name, so a true result after a filter call that drew
        // nothing still proves the program was built.
        return device->GetPainter()->GetProgram(name, nullptr, nullptr, nullptr, nullptr) != 0;
    }
};

TEST_F(LookRender, DefaultsDrawNothing) {
    auto input = Upload(Detail(24, 16));
    // Vignette and sharpen still size the output and build their program.
    auto vignette = Make<Vignetter, VignetterResource>();
    // The output starts at 4 x 4, unlike the 24 x 16 input, so the size read afterwards tells
    // whether filter resized it. The other tests start from the same small frame.
    auto output = EmptyFrame(4, 4);
    EXPECT_FALSE(vignette->filter(info, nullptr, {input}, output));
    int w = 0, h = 0;
    output->GetTexture()->GetSize(w, h);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 16);
    EXPECT_TRUE(HasProgram("Vignetter"));

    auto sharpen = Make<Sharpen, SharpenResource>();
    auto sharpened = EmptyFrame(4, 4);
    EXPECT_FALSE(sharpen->filter(info, nullptr, {input}, sharpened));
    sharpened->GetTexture()->GetSize(w, h);
    EXPECT_EQ(w, 24);
    EXPECT_TRUE(HasProgram("Sharpen"));

    // Denoise is off: nothing touched, not even the size.
    auto denoise = Make<DenoiseAI, DenoiseAIResource>();
    auto untouched = EmptyFrame(4, 4);
    EXPECT_FALSE(denoise->filter(info, nullptr, {input}, untouched));
    untouched->GetTexture()->GetSize(w, h);
    EXPECT_EQ(w, 4);

    // The settings effect never draws, switch or not.
    auto settings = Make<VideoSettings, VideoSettingsResource>();
    // Holds a level and a size that differ from the input's, so either a draw or a resize would
    // show in the read-back.
    auto kept = Upload(Grey(6, 6, 77));
    EXPECT_FALSE(settings->filter(info, nullptr, {input}, kept));
    settings->GetForceDeinterlaceSetting()->SetValue(TimeKey(0.0), true);
    EXPECT_FALSE(settings->filter(info, nullptr, {input}, kept));
    RgbaPicture back = ReadBack(kept);
    // Guards the pixel access below: with another size, (3, 3) might not be the pixel that was
    // uploaded.
    ASSERT_EQ(back.width, 6);
    EXPECT_EQ(back.At(3, 3)[0], 77);
}

// Each effect first gets values that make it draw, and the good call in the loop must return true.
// Only then does a false from a later call show that the one argument changed in that call was the
// cause.
TEST_F(LookRender, SwitchesAndBadFramesRefuse) {
    auto input = Upload(Detail(16, 16));
    auto vignette = Make<Vignetter, VignetterResource>();
    vignette->GetAmountSetting()->SetValue(TimeKey(0.0), ValueKey(-100.0));
    auto sharpen = Make<Sharpen, SharpenResource>();
    sharpen->GetValueSetting()->SetValue(TimeKey(0.0), ValueKey(30.0));
    auto denoise = Make<DenoiseAI, DenoiseAIResource>();
    denoise->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
    std::vector<std::shared_ptr<VideoBlockEffect>> effects{vignette, sharpen, denoise};
    // A frame that exists but was never given a texture, tried both as input and as output. It is
    // a separate case from the empty input list and the null output.
    auto textureless = std::make_shared<VideoFrame>();
    auto plainInfo = std::make_shared<UniversalInfo>();
    for (const auto& effect : effects) {
        EXPECT_TRUE(effect->filter(info, nullptr, {input}, EmptyFrame(4, 4))) << effect->GetResourceUuid();
        EXPECT_FALSE(effect->filter(info, nullptr, {}, EmptyFrame(4, 4)));
        EXPECT_FALSE(effect->filter(info, nullptr, {input}, nullptr));
        EXPECT_FALSE(effect->filter(info, nullptr, {textureless}, EmptyFrame(4, 4)));
        EXPECT_FALSE(effect->filter(info, nullptr, {input}, textureless));
        EXPECT_FALSE(effect->filter(plainInfo, nullptr, {input}, EmptyFrame(4, 4)));
    }
    // The amounts set above stay in place, so it is the switches alone that turn the successful
    // calls into refusals.
    vignette->GetEnabledSetting()->SetValue(TimeKey(0.0), false);
    sharpen->GetEnabledSetting()->SetValue(TimeKey(0.0), false);
    denoise->GetEnabledSetting()->SetValue(TimeKey(0.0), false);  // back at its default
    for (const auto& effect : effects) EXPECT_FALSE(effect->filter(info, nullptr, {input}, EmptyFrame(4, 4)));
}

TEST_F(LookRender, VignetteMatchesItsFormula) {
    // A 64 x 36 frame (16:9) and a square one; one transparent pixel in each.
    struct Case {
        // The sign of amount picks the colour blended in, black below zero and white above, and
        // its size sets the strength. Roundness turns the shape from one that follows the frame,
        // at 0, into a circle in pixels, at 100 on a frame wider than 16:9 or not.
        int w, h, amount, size, roundness, feather, innerlight;
    };
    // In the first case the radius is 0.1 + 0.4 = 0.5 and the soft edge is 10 / 36 = 0.28 wide. A
    // corner pixel lies about 0.69 from the centre, which gives a weight near 0.77, so it keeps
    // roughly 23% of its colour. The last case also applies an innerlight gain of 2 to the power
    // 0.5, about 1.41, before blending.
    const Case cases[] = {
        {64, 36, -100, 100, 0, 0, 0},  {64, 36, 100, 100, 0, 0, 0},  {64, 36, -100, 60, 100, 0, 0},
        {64, 36, -50, 40, 30, 100, 0}, {48, 48, 70, 20, 100, 50, 0}, {48, 48, -100, 80, 0, 25, 100},
    };
    for (const Case& k : cases) {
        RgbaPicture picture = Detail(k.w, k.h);
        // Lies close to the corner, where the vignette is strong, so a shader that ignored zero
        // alpha would visibly change it.
        picture.At(1, 1)[3] = 0;
        auto input = Upload(picture);
        auto effect = Make<Vignetter, VignetterResource>();
        effect->GetAmountSetting()->SetValue(TimeKey(0.0), ValueKey(k.amount));
        effect->GetSizeSetting()->SetValue(TimeKey(0.0), ValueKey(k.size));
        effect->GetRoundnessSetting()->SetValue(TimeKey(0.0), ValueKey(k.roundness));
        effect->GetFeatherSetting()->SetValue(TimeKey(0.0), ValueKey(k.feather));
        effect->GetInnerlightSetting()->SetValue(TimeKey(0.0), ValueKey(k.innerlight));
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
        RgbaPicture out = ReadBack(output);
        // Checked before comparing, because the expectation reads the source picture at the
        // output's coordinates.
        ASSERT_EQ(out.width, k.w);
        int wx = 0, wy = 0;
        const int worst = WorstDifference(
            out,
            [&](int x, int y) {
                return ExpectVignette(picture, x, y, k.amount, k.size, k.roundness, k.feather, k.innerlight);
            },
            &wx, &wy);
        EXPECT_LE(worst, 1) << "amount " << k.amount << " roundness " << k.roundness << " at " << wx << ","
                            << wy;
        if (worst > 1) SavePng(out, "vignette_amount" + std::to_string(k.amount));
        // The transparent pixel is the input's.
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out.At(1, 1)[c], picture.At(1, 1)[c]);
    }
}

TEST_F(LookRender, VignetteTakesWholeValues) {
    // 49.6 reaches the program as 49, 49.9999999999 as 50: the corner weight shows which.
    RgbaPicture picture = Grey(32, 32, 200);
    auto input = Upload(picture);
    for (double amount : {-49.6, -49.9999999999}) {
        auto effect = Make<Vignetter, VignetterResource>();
        effect->GetAmountSetting()->SetValue(TimeKey(0.0), ValueKey(amount));
        // Feather defaults to 50, so it must be set to match the 0 in the expectation. Size 100,
        // roundness 0 and innerlight 0 are not set here, so the expectation relies on those being
        // the defaults.
        effect->GetFeatherSetting()->SetValue(TimeKey(0.0), ValueKey(0.0));
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
        // The threshold lies between the two amounts: -49.6 is expected to lose its fraction and
        // become -49, while -49.9999999999 counts as -50.
        const int whole = amount < -49.9 ? -50 : -49;
        RgbaPicture out = ReadBack(output);
        EXPECT_LE(WorstDifference(
                      out, [&](int x, int y) { return ExpectVignette(picture, x, y, whole, 100, 0, 0, 0); }),
                  1)
            << amount;
    }
}

TEST_F(LookRender, SharpenMatchesItsFormula) {
    RgbaPicture picture = Detail(64, 32);
    auto input = Upload(picture);
    // The two amounts cover both kinds of sampling. At 1 the radius is 1.29, giving three offsets
    // per axis, -1.29, -0.29 and 0.71, which fall clearly inside texels. At 50 the radius is 15.5,
    // so all 32 offsets per axis land on texel edges, where either neighbour is acceptable and the
    // expectation becomes a range.
    for (double amount : {1.0, 50.0}) {
        auto effect = Make<Sharpen, SharpenResource>();
        effect->GetValueSetting()->SetValue(TimeKey(0.0), ValueKey(amount));
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
        RgbaPicture out = ReadBack(output);
        const int worst =
            WorstOutside(out, [&](int x, int y) { return ExpectSharpen(picture, x, y, amount); });
        EXPECT_LE(worst, 1) << "amount " << amount;
        if (worst > 1) SavePng(out, "sharpen_" + std::to_string(int(amount)));
        // The ranges are narrow enough that the unsharpened picture falls outside them.
        EXPECT_GT(WorstOutside(picture, [&](int x, int y) { return ExpectSharpen(picture, x, y, amount); }),
                  3);
    }
    // At amount 1 no offset lies on a texel edge, so the expectation is one value: sharpening shows.
    const ColourRange edge = ExpectSharpen(picture, 10, 10, 1.0);
    EXPECT_EQ(edge.low, edge.high);
}

// A keyframed setting no longer counts as default even when its value is 0, so filter must draw.
// With amount 0 the sharpening term vanishes, so the result has to equal the input exactly, with
// no tolerance.
TEST_F(LookRender, SharpenKeyframedZeroCopies) {
    RgbaPicture picture = Detail(20, 12);
    auto input = Upload(picture);
    auto effect = Make<Sharpen, SharpenResource>(BlockDuration::Create(TimeKey(1000.0), false, nullptr));
    auto amount = std::dynamic_pointer_cast<LinearDynamicSetting<ValueKey>>(effect->GetValueSetting());
    ASSERT_NE(amount, nullptr);
    ASSERT_TRUE(amount->AddKeyframe(TimeKey(0.0)));
    ASSERT_FALSE(amount->IsDefault());
    auto output = EmptyFrame(4, 4);
    ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
    EXPECT_EQ(WorstDifference(
                  ReadBack(output),
                  [&](int x, int y) { return Sample(picture, U(x, picture.width), U(y, picture.height)); }),
              0);
}

// A project file whose sharpen amount lies outside 0..100 (keyframes of -10, a constant of 1000)
// renders what the nearest amount in range renders: never a NaN blur or a black frame.
TEST_F(LookRender, SharpenAmountsOutsideTheRangeInAProjectAreReadIntoIt) {
    RgbaPicture picture = Detail(20, 12);
    auto input = Upload(picture);
    auto duration = BlockDuration::Create(TimeKey(1000.0), false, nullptr);
    struct Case {
        double stored;
        bool keyframed;
        double rendered;
    };
    // Covers an amount below the range with and without keyframes, and a constant one above it.
    // The keyframed -10 and the constant -10 both read as 0 but differ in whether anything is
    // drawn.
    for (const Case& c : {Case{-10.0, true, 0.0}, Case{-10.0, false, 0.0}, Case{1000.0, false, 100.0}}) {
        auto written = Make<Sharpen, SharpenResource>(duration);
        // An ordinary value inside the range; the edits to the document below replace it, so
        // nothing rendered later should depend on 50.
        written->GetValueSetting()->SetValue(TimeKey(0.0), ValueKey(50.0));
        if (c.keyframed) {
            written->GetValueSetting()->AddKeyframe(TimeKey(0.0));
            written->GetValueSetting()->AddKeyframe(TimeKey(500.0));
        }
        rapidjson::Document document;
        {
            rapidjson::Value object = written->Serialize(document);
            // Copies the serialised object into the document's root, which is what the lookups by
            // name below and Unserialize work on.
            document.CopyFrom(object, document.GetAllocator());
        }
        rapidjson::Value& amount = document["settings"]["SharpenValue"];
        // The constant is replaced in the keyframed case too, so no in-range value is left in the
        // document for the reader to fall back on.
        amount["EffectSetting"]["constantValue"].SetDouble(c.stored);
        if (c.keyframed) {
            ASSERT_TRUE(amount.HasMember("values"));
            for (auto& key : amount["values"].GetArray()) key["value"].SetDouble(c.stored);
        }
        auto effect = Make<Sharpen, SharpenResource>(duration);
        ASSERT_TRUE(effect->Unserialize(document));
        // Time 250 lies between the keyframes at 0 and 500. Both hold the same stored amount, so
        // the value read there has to be the limited one.
        EXPECT_DOUBLE_EQ(effect->GetValueSetting()->GetValue(TimeKey(250.0)).value, c.rendered) << c.stored;
        auto output = EmptyFrame(4, 4);
        const bool drawn = effect->filter(info, nullptr, {input}, output);
        // A constant amount that reads as 0 is the default: nothing to draw.
        EXPECT_EQ(drawn, c.keyframed || c.rendered != 0.0) << c.stored;
        if (!drawn) continue;
        const RgbaPicture out = ReadBack(output);
        // For the stored 1000 the amount is 100 and the radius 30, larger than the 20 x 12
        // picture, so the blur depends on mirrored repeat: column -30 reads column 10.
        const int worst =
            WorstOutside(out, [&](int x, int y) { return ExpectSharpen(picture, x, y, c.rendered); });
        EXPECT_LE(worst, 1) << c.stored;
        if (worst > 1) SavePng(out, "sharpen_out_of_range_" + std::to_string(static_cast<int>(c.stored)));
    }
}

// The sharpen program itself keeps its blur finite for any amount it is given.
TEST_F(LookRender, SharpenProgramGuardsItsBlurAgainstAmountsBelowZero) {
    RgbaPicture picture = Detail(20, 12);
    auto input = Upload(picture);
    // Put into the CPU formula without a limit, -10 gives a radius of -1.9, so no samples are
    // taken and the total to divide by is 0. At -11.49 sigma also shrinks to about 0.0002, and at
    // -200 it is negative.
    for (float amount : {-10.0f, -11.49f, -200.0f}) {
        auto output = EmptyFrame(4, 4);
        FullFramePass pass;
        // Drives the program directly instead of through a Sharpen effect, so no setting can bring
        // the amount into range first. Begin comes before Draw and supplies the program that Draw
        // needs; 0 means there is none.
        const unsigned program = pass.Begin(info, {input}, output, "Sharpen", "fsrc_sharpen");
        ASSERT_NE(program, 0u);
        // glUniform1f acts on the program in use, so the uniforms are set in the callback given to
        // Draw rather than between Begin and Draw.
        ASSERT_TRUE(pass.Draw(program, [&](unsigned p) {
            glUniform1f(glGetUniformLocation(p, "amount"), amount);
            pass.SetSizeUniform(p, "ScreenSize");
        }));
        // Below zero the program sharpens by nothing: the picture comes back as it was.
        EXPECT_EQ(WorstDifference(ReadBack(output),
                                  [&](int x, int y) {
                                      return Sample(picture, U(x, picture.width), U(y, picture.height));
                                  }),
                  0)
            << amount;
    }
}

TEST_F(LookRender, DenoiseMatchesItsFormula) {
    // A flat area stays as it is; a noisy patch in it becomes the weighted mean.
    RgbaPicture picture = Grey(40, 24, 128);
    // The seed keeps runs repeatable. The distribution may give other numbers with another
    // standard library, which does no harm because the expectation is computed from this same
    // picture.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 12.0);
    for (int y = 8; y < 18; ++y)
        for (int x = 12; x < 28; ++x)
            for (int c = 0; c < 3; ++c)
                picture.At(x, y)[c] = static_cast<uint8_t>(std::clamp(128.0 + noise(random), 0.0, 255.0));
    auto input = Upload(picture);
    struct Case {
        // ds is the radius of the patches compared and Ds the radius of the search. With 1 and 3,
        // each pixel weighs 48 neighbours by 9 luma differences each. At h = 10, a mean squared
        // difference of 100 levels gives a weight of exp(-1), about 0.37; identical patches weigh
        // 1.
        int ds, Ds;
        float h;
    };
    for (const Case& k : {Case{1, 3, 10.0f}, Case{2, 1, 6.0f}, Case{1, 5, 24.0f}, Case{1, 3, 0.0f}}) {
        auto effect = Make<DenoiseAI, DenoiseAIResource>();
        effect->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
        effect->GetTemplateRadiusSetting()->SetValue(TimeKey(0.0), k.ds);
        effect->GetSearchRadiusSetting()->SetValue(TimeKey(0.0), k.Ds);
        effect->GetStrengthSetting()->SetValue(TimeKey(0.0), k.h);
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
        RgbaPicture out = ReadBack(output);
        int wx = 0, wy = 0;
        const int worst = WorstDifference(
            out, [&](int x, int y) { return ExpectDenoise(picture, x, y, k.ds, k.Ds, k.h); }, &wx, &wy);
        EXPECT_LE(worst, 1) << "d " << k.ds << " D " << k.Ds << " h " << k.h << " at " << wx << "," << wy;
        if (worst > 1) SavePng(out, "denoise_h" + std::to_string(int(k.h)));
        // The flat corner is untouched.
        EXPECT_EQ(out.At(2, 2)[0], 128);
        // Strength 0 is below the 0.01 limit under which the formula returns the centre pixel, so
        // this case demands an exact copy where the check above allows one level.
        if (k.h == 0.0f) {
            EXPECT_EQ(WorstDifference(out, [&](int x, int y) { return Sample(picture, U(x, 40), U(y, 24)); }),
                      0);
        }
    }
}
