// The colour editor's filter on Mesa: which steps run, where they write, and the graded pixels
// against the formulas of ColorReference.h.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ColorReference.h"
#include "src/gl/frames/VideoEffect.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/color/ColorEditor/BlendColor.h"
#include "src/effects/color/ColorEditor/ColorWheel.h"
#include "src/effects/color/ColorEditor/HSLColors.h"

using namespace colourref;

namespace {

constexpr int kW = 32, kH = 8;

// A mask that lets half of every pixel through.
class HalfMask : public VideoEffect {
public:
    // Only borrows the frame buffer object, which belongs to the painter and must outlive the
    // mask.
    explicit HalfMask(FrameBufferObject* fbo)
        : VideoEffect(nullptr, static_cast<Effect*>(nullptr)), fbo(fbo) {}
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&,
                const std::shared_ptr<VideoFrame>& output) override {
        // Writes white with alpha 0.5 over the whole mask picture, whatever the inputs are, so the
        // expected result is plain to compute.
        return fbo->Fill(output->GetTexture(), {1.0f, 1.0f, 1.0f, 0.5f});
    }
    FrameBufferObject* fbo;
};

// Red rises and green falls along x, from 0 to 255 over 32 columns, and blue climbs with the row
// from 30 to 205. No two pixels are alike, so a shifted, mirrored or swapped result shows.
RgbaPicture Ramp() {
    return MakePicture(kW, kH, [](int x, int y) -> std::array<int, 3> {
        return {x * 255 / (kW - 1), 255 - x * 255 / (kW - 1), 30 + y * 25};
    });
}

// Adds a way to tell "not drawn" from "drawn": the output is filled with pure green beforehand and
// checked for it afterwards.
class ColorEditorRender : public EffectGLTest {
protected:
    // A pooled output pre-filled with a colour no grade produces here.
    std::shared_ptr<VideoFrame> FilledOutput() {
        auto out = EmptyFrame(kW, kH);
        device->GetPainter()->GetFrameBuffer()->Fill(out->GetTexture(), {0.0f, 1.0f, 0.0f, 1.0f});
        return out;
    }
    // Compares red, green and blue and leaves out alpha. An empty picture counts as not
    // pre-filled, so a read-back that gave nothing cannot pass as an untouched output.
    static bool IsPrefilled(const RgbaPicture& p) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.At(x, y)[0] != 0 || p.At(x, y)[1] != 255 || p.At(x, y)[2] != 0) return false;
        return p.width > 0;
    }
    // Asks for a program by name without giving sources. The tests compare the number before and
    // after a call, so a program built in between would show.
    unsigned CachedProgram(const char* name) {
        return device->GetPainter()->GetProgram(name, nullptr, nullptr, nullptr, nullptr);
    }
};

std::vector<uint8_t> FixedTable(int id) {
    return FixedCurves::Samples(id);
}

}  // namespace

TEST_F(ColorEditorRender, DefaultsDoNoGlWorkAndLeaveTheOutputAlone) {
    auto editor = MakeEditor();
    auto input = Upload(Ramp());
    auto output = FilledOutput();
    // The pool's frame count is the measure for temporary textures: it must be the same after the
    // call.
    const size_t frames = pool->FrameCount();
    const unsigned before[3] = {CachedProgram("ColorEditorTempProgram"),
                                CachedProgram("ColorEditorLightsProgram"),
                                CachedProgram("ColorEditorAdvancedProgram")};
    // Both answers must agree for an editor with nothing set: not active, and filter returns
    // false.
    EXPECT_FALSE(editor->IsActive(info));
    EXPECT_FALSE(editor->filter(info, nullptr, {input}, output));
    EXPECT_TRUE(IsPrefilled(ReadBack(output)));
    EXPECT_EQ(pool->FrameCount(), frames);
    EXPECT_EQ(CachedProgram("ColorEditorTempProgram"), before[0]);
    EXPECT_EQ(CachedProgram("ColorEditorLightsProgram"), before[1]);
    EXPECT_EQ(CachedProgram("ColorEditorAdvancedProgram"), before[2]);

    // Bad arguments change nothing either.
    editor->GetTemperatureSetting()->SetValue(TimeKey(0.0), ValueKey(50.0));
    // The temperature is set by now, so the argument is the only reason left to refuse: no input,
    // an info without its contents, no output.
    EXPECT_FALSE(editor->filter(info, nullptr, {}, output));
    EXPECT_FALSE(editor->filter(std::make_shared<UniversalInfo>(), nullptr, {input}, output));
    EXPECT_FALSE(editor->filter(info, nullptr, {input}, nullptr));
    EXPECT_FALSE(editor->IsActive(std::make_shared<UniversalInfo>()));
    // The editor's main switch wins over the temperature, which is still 50.
    editor->GetColorEnableSetting()->SetValue(TimeKey(0.0), false);
    EXPECT_FALSE(editor->filter(info, nullptr, {input}, output));
    EXPECT_TRUE(IsPrefilled(ReadBack(output)));
}

TEST_F(ColorEditorRender, WarmTemperatureAloneWritesStraightIntoTheOutput) {
    auto editor = MakeEditor();
    editor->GetTemperatureSetting()->SetValue(TimeKey(0.0), ValueKey(50.0));
    const RgbaPicture in = Ramp();
    auto input = Upload(in);
    auto output = FilledOutput();
    const size_t frames = pool->FrameCount();
    ASSERT_TRUE(editor->filter(info, nullptr, {input}, output));
    EXPECT_EQ(pool->FrameCount(), frames) << "one pass needs no temporary texture";
    EXPECT_EQ(output->GetWidth(), kW);
    const RgbaPicture out = ReadBack(output);
    // A positive temperature warms, and the tables for that are the TempDown ones.
    const std::vector<uint8_t> down[3] = {FixedTable(FixedCurves::TempDownR_Curve),
                                          FixedTable(FixedCurves::TempDownG_Curve),
                                          FixedTable(FixedCurves::TempDownB_Curve)};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgb src = FromBytes(in.At(x, y));
            Rgb want;
            // The setting of 50 goes half way from the source to the table's value: a source of
            // 0.4 whose table gives 0.5 becomes 0.45.
            for (int c = 0; c < 3; ++c) want[c] = Clamp01(src[c] + (Lookup(down[c], src[c]) - src[c]) * 0.5);
            ASSERT_LE(WorstDiff(out.At(x, y), want, 255), 1) << x << "," << y;
        }

    // With the base switch off the temperature has nothing to run: no pass, false.
    editor->GetBaseEnabledSetting()->SetValue(TimeKey(0.0), false);
    // A fresh pre-filled frame, since the first output already holds a graded picture.
    auto untouched = FilledOutput();
    EXPECT_FALSE(editor->filter(info, nullptr, {input}, untouched));
    EXPECT_FALSE(editor->IsActive(info));
    EXPECT_TRUE(IsPrefilled(ReadBack(untouched)));
}

TEST_F(ColorEditorRender, RgbCurvesApplyTheirTablesToEachChannelIndependently) {
    auto editor = MakeEditor();
    // Three clearly different shapes, one of them falling, so a table applied to the wrong channel
    // cannot go unnoticed.
    const SmoothBezierCurve red = ToneCurve({{0.0, 0.0}, {0.25, 0.1}, {0.75, 0.9}, {1.0, 1.0}});
    const SmoothBezierCurve green = ToneCurve({{0.0, 1.0}, {1.0, 0.0}});
    const SmoothBezierCurve blue = ToneCurve({{0.0, 0.2}, {0.5, 0.8}, {1.0, 0.9}});
    editor->GetRedCurveSetting()->SetValue(TimeKey(0.0), red);
    editor->GetGreenCurveSetting()->SetValue(TimeKey(0.0), green);
    editor->GetBlueCurveSetting()->SetValue(TimeKey(0.0), blue);
    // 4x + y runs through 0 to 255 once over the 64 x 4 pixels, so red, and green in reverse,
    // reach each table entry. Blue is scattered, so it does not move in step with them.
    const RgbaPicture in = MakePicture(64, 4, [](int x, int y) -> std::array<int, 3> {
        return {x * 4 + y, 255 - x * 4 - y, (x * 37 + y * 11) % 256};
    });
    auto input = Upload(in);
    // The output starts at 1 x 1 and must take the input's size, which the width check below
    // confirms.
    auto output = EmptyFrame(1, 1);
    ASSERT_TRUE(editor->filter(info, nullptr, {input}, output));
    const RgbaPicture out = ReadBack(output);
    ASSERT_EQ(out.width, 64);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x) {
            const Rgb src = FromBytes(in.At(x, y));
            const Rgb want = {Lookup(red.samples, src[0]), Lookup(green.samples, src[1]),
                              Lookup(blue.samples, src[2])};
            ASSERT_LE(WorstDiff(out.At(x, y), want), 1) << x << "," << y;
        }
}

TEST_F(ColorEditorRender, StageLimitsSwitchOffTheAdvancedFiltersInTurn) {
    auto editor = MakeEditor();
    // A flat curve at 0.3 gives the same red for any input, so whether the curve ran can be read
    // from any pixel.
    const SmoothBezierCurve red = ToneCurve({{0.0, 0.3}, {1.0, 0.3}});
    editor->GetRedCurveSetting()->SetValue(TimeKey(0.0), red);
    ColorWheel wheel;
    wheel.ShiftG = -0.5f;  // halves green wherever it applies
    editor->GetColorWheelSetting()->SetValue(TimeKey(0.0), wheel);
    HSLColors hsl;
    HSLColor all;
    all.hueRange = 720;  // every hue
    // Takes half the alpha away, so 255 becomes 128, while the colour stays as the curve and the
    // wheel left it.
    all.alphaOffset = 50;
    hsl.entries = {all};
    editor->GetHslSetting()->SetValue(TimeKey(0.0), hsl);
    const RgbaPicture in = Ramp();
    auto input = Upload(in);
    // Which of the three filters still run at a given stage limit.
    struct Case {
        int stage;
        bool curve, wheel, hsl;
    };
    // Each higher limit drops one more filter from the end of the chain: first the HSL list, then
    // the wheel, then the curve. At 3 none is left, yet filter still returns true and passes the
    // picture through.
    for (const Case& c : {Case{0, true, true, true}, Case{1, true, true, false}, Case{2, true, false, false},
                          Case{3, false, false, false}}) {
        editor->SetStageLimit(c.stage);
        auto output = EmptyFrame(1, 1);
        ASSERT_TRUE(editor->filter(info, nullptr, {input}, output)) << c.stage;
        const RgbaPicture out = ReadBack(output);
        for (int x = 0; x < kW; x += 5) {
            Rgb want = FromBytes(in.At(x, 2));
            // The curve touches red, the wheel green and the HSL entry alpha, so each filter can
            // be judged apart from the others.
            if (c.curve) want[0] = Lookup(red.samples, want[0]);
            if (c.wheel) want[1] = Clamp01(want[1] * 0.5);
            EXPECT_LE(WorstDiff(out.At(x, 2), want, c.hsl ? 128 : 255), 1)
                << "stage " << c.stage << " x " << x;
        }
    }
}

TEST_F(ColorEditorRender, TwelveHslEntriesWithTwoIdentitiesApplyTheOtherTen) {
    // Twelve pure hues 30 degrees apart; entry i selects hue 30 i and takes half the alpha away.
    const RgbaPicture in = MakePicture(12, 1, [](int x, int) -> std::array<int, 3> {
        const Rgb c = HslToRgb({30.0 * x, 1.0, 0.5});
        return {Level(c[0]), Level(c[1]), Level(c[2])};
    });
    // Builds twelve entries whose range of 10 is narrower than the 30 degrees between hues, so an
    // entry reaches its own pixel and no other. The listed indices get no alpha offset and so
    // change nothing.
    const auto entries = [](std::vector<int> identities) {
        HSLColors list;
        for (int i = 0; i < 12; ++i) {
            HSLColor e;
            e.hue = 30 * i;
            e.hueRange = 10;
            if (std::find(identities.begin(), identities.end(), i) == identities.end()) e.alphaOffset = 50;
            list.entries.push_back(e);
        }
        return list;
    };
    auto input = Upload(in);
    // Entries 3 and 7 change nothing: the ten others, the last two included, all apply.
    auto editor = MakeEditor();
    // Entries that change nothing must be dropped before the limit of ten is counted. If they took
    // up places, entries 10 and 11 would be cut off.
    editor->GetHslSetting()->SetValue(TimeKey(0.0), entries({3, 7}));
    auto output = EmptyFrame(1, 1);
    ASSERT_TRUE(editor->filter(info, nullptr, {input}, output));
    RgbaPicture out = ReadBack(output);
    for (int x = 0; x < 12; ++x)
        EXPECT_LE(WorstDiff(out.At(x, 0), FromBytes(in.At(x, 0)), x == 3 || x == 7 ? 255 : 128), 1) << x;

    // Eleven that change something: the eleventh has no effect.
    editor->GetHslSetting()->SetValue(TimeKey(0.0), entries({5}));
    // Without entry 5 eleven remain: 0 to 4 and 6 to 10 fill the ten places, and entry 11 is left
    // out.
    ASSERT_TRUE(editor->filter(info, nullptr, {input}, output));
    out = ReadBack(output);
    // Pixel 5 keeps its alpha because its entry is an identity, pixel 11 because its entry found
    // no place.
    for (int x = 0; x < 12; ++x) EXPECT_EQ(out.At(x, 0)[3], x == 5 || x == 11 ? 255 : 128) << x;
}

TEST_F(ColorEditorRender, BlendColourLiesOverOrUnderTheImage) {
    const RgbaPicture in = Ramp();
    auto input = Upload(in);
    for (bool upper : {true, false}) {
        auto editor = MakeEditor();
        BlendColor colour;
        colour.r = 255;
        colour.g = 0;
        colour.b = 64;
        // The colour itself is opaque; the separate opacity setting of 0.25 is what makes the
        // upper picture cover only a quarter.
        colour.a = 255;
        colour.enabled = true;
        colour.upper = upper;
        editor->GetBlendColorSetting()->SetValue(TimeKey(0.0), colour);
        editor->GetBlendColorOpacitySetting()->SetValue(TimeKey(0.0), ValueKey(0.25));
        EXPECT_TRUE(editor->IsActive(info));
        auto output = EmptyFrame(1, 1);
        ASSERT_TRUE(editor->filter(info, nullptr, {input}, output));
        const RgbaPicture out = ReadBack(output);
        const Rgb layer = {1.0, 0.0, 64 / 255.0};
        // At x = 0 the image has red 0 and green 1. With the colour on top, red becomes 0.25 and
        // green 0.75; with the colour underneath, red is 0.75 and green 0.25.
        for (int x = 0; x < kW; x += 3) {
            const Rgb src = FromBytes(in.At(x, 4));
            Rgb want;
            // Both opaque: the upper picture covers the lower one by a quarter.
            for (int c = 0; c < 3; ++c)
                want[c] = upper ? src[c] * 0.75 + layer[c] * 0.25 : layer[c] * 0.75 + src[c] * 0.25;
            EXPECT_LE(WorstDiff(out.At(x, 4), want, 255), 1) << "upper " << upper << " x " << x;
        }
    }
}

TEST_F(ColorEditorRender, AMaskMultipliesTheAlphaOfTheLastStep) {
    auto editor = MakeEditor();
    // The contrast gives the editor a step to run, so there is a last step for the mask to act on.
    editor->GetContrastSetting()->SetValue(TimeKey(0.0), ValueKey(60.0));
    editor->SetMaskEffect(std::make_shared<HalfMask>(device->GetPainter()->GetFrameBuffer()));
    const RgbaPicture in = Ramp();
    auto input = Upload(in);
    auto output = EmptyFrame(1, 1);
    ASSERT_TRUE(editor->filter(info, nullptr, {input}, output));
    const RgbaPicture out = ReadBack(output);
    const double k = ContrastSlope(60);
    for (int x = 0; x < kW; x += 3) {
        Rgb want = FromBytes(in.At(x, 1));
        // Contrast stretches around the middle: 0.5 stays and other values move away from it by
        // the slope. The mask leaves these colours alone and brings alpha down to 128.
        for (double& v : want) v = (v - 0.5) * k + 0.5;
        EXPECT_LE(WorstDiff(out.At(x, 1), want, 128), 1) << x;
    }
}

TEST_F(ColorEditorRender, IsActiveAnswersWhetherTheFilterRenders) {
    auto input = Upload(Ramp());
    // One edit and whether it should render. The edit is a function because each case needs an
    // editor of its own.
    struct Case {
        const char* name;
        bool renders;
        std::function<void(ColorEditor&)> set;
    };
    const SmoothBezierCurve curve = ToneCurve({{0.0, 0.1}, {1.0, 0.9}});
    HSLColors identities;
    identities.entries = {HSLColor(), HSLColor()};
    identities.entries[0].hue = 40;  // not the default list, yet nothing to change
    HSLColors shift;
    // A single entry that turns hues by 30 degrees within a window of 40, so it has something to
    // change.
    shift.entries = {HSLColor()};
    shift.entries[0].hueRange = 40;
    shift.entries[0].hueOffset = 30;
    // A group's switch silences its own values, a keyframe or a changed wheel counts even when its
    // numbers are neutral, and HSL entries count only if they change something. The blend colour
    // does not depend on the group switches, while the editor's main switch stops everything. The
    // captured curves are locals that outlive the list.
    const std::vector<Case> cases = {
        {"defaults", false, [](ColorEditor&) {}},
        {"temperature", true,
         [](ColorEditor& e) { e.GetTemperatureSetting()->SetValue(TimeKey(0.0), ValueKey(-30.0)); }},
        {"temperature, base off, rgb on", false,
         [](ColorEditor& e) {
             e.GetTemperatureSetting()->SetValue(TimeKey(0.0), ValueKey(-30.0));
             e.GetBaseEnabledSetting()->SetValue(TimeKey(0.0), false);
         }},
        {"exposure keyframed at 0", true,
         [](ColorEditor& e) {
             // The keyframe is what makes this active; the value stays at 0, so activity cannot be
             // judged from the number alone.
             e.GetExposureSetting()->AddKeyframe(TimeKey(0.0));
             e.GetExposureSetting()->SetValue(TimeKey(0.0), ValueKey(0.0));
         }},
        {"red curve", true, [&](ColorEditor& e) { e.GetRedCurveSetting()->SetValue(TimeKey(0.0), curve); }},
        {"red curve, rgb off", false,
         [&](ColorEditor& e) {
             e.GetRedCurveSetting()->SetValue(TimeKey(0.0), curve);
             e.GetRgbCurveEnabledSetting()->SetValue(TimeKey(0.0), false);
         }},
        {"hue curve, hsy off", false,
         [&](ColorEditor& e) {
             e.GetHue2SatSetting()->SetValue(TimeKey(0.0), curve);
             e.GetHsyCurveEnabledSetting()->SetValue(TimeKey(0.0), false);
         }},
        {"wheel with zero gains", true,
         [](ColorEditor& e) {
             ColorWheel w;
             // Sets a hue for the shadows but no gain, so the wheel differs from the default
             // without moving a colour.
             w.ShadowsH = 120;
             e.GetColorWheelSetting()->SetValue(TimeKey(0.0), w);
         }},
        {"hsl of identities", false,
         [&](ColorEditor& e) { e.GetHslSetting()->SetValue(TimeKey(0.0), identities); }},
        {"hsl shift", true, [&](ColorEditor& e) { e.GetHslSetting()->SetValue(TimeKey(0.0), shift); }},
        {"hsl shift, hsl off", false,
         [&](ColorEditor& e) {
             e.GetHslSetting()->SetValue(TimeKey(0.0), shift);
             e.GetHslEnabledSetting()->SetValue(TimeKey(0.0), false);
         }},
        {"test colour", true, [](ColorEditor& e) { e.SetTestColor(e.PresetHSLColor(1)); }},
        {"blend colour with every switch off", true,
         [](ColorEditor& e) {
             BlendColor c;
             c.enabled = true;
             c.a = 255;
             e.GetBlendColorSetting()->SetValue(TimeKey(0.0), c);
             // Turns off all five group switches, leaving the blend colour as the only thing to
             // draw.
             for (auto s :
                  {e.GetBaseEnabledSetting(), e.GetRgbCurveEnabledSetting(), e.GetHsyCurveEnabledSetting(),
                   e.GetWheelEnabledSetting(), e.GetHslEnabledSetting()})
                 s->SetValue(TimeKey(0.0), false);
         }},
        {"everything, editor off", false,
         [&](ColorEditor& e) {
             e.GetRedCurveSetting()->SetValue(TimeKey(0.0), curve);
             e.GetTemperatureSetting()->SetValue(TimeKey(0.0), ValueKey(20.0));
             e.GetColorEnableSetting()->SetValue(TimeKey(0.0), false);
         }},
    };
    for (const Case& c : cases) {
        auto editor = MakeEditor();
        c.set(*editor);
        // Asked before filter runs, so the answer cannot depend on anything the rendering left
        // behind.
        const bool active = editor->IsActive(info);
        auto output = EmptyFrame(1, 1);
        EXPECT_EQ(active, c.renders) << c.name;
        // The two must agree in both directions: a caller that skips inactive editors would
        // otherwise lose a picture or wait for one that is not drawn.
        EXPECT_EQ(editor->filter(info, nullptr, {input}, output), active) << c.name;
    }
}

TEST_F(ColorEditorRender, TestColourGreysOutsideItsWindowAndGoesWithTheHslSwitch) {
    // One reddish and one bluish pixel, so one lies inside the reds' window and the other outside
    // it.
    const RgbaPicture in = MakePicture(2, 1, [](int x, int) -> std::array<int, 3> {
        return x == 0 ? std::array<int, 3>{220, 30, 40} : std::array<int, 3>{30, 60, 220};
    });
    auto input = Upload(in);
    auto editor = MakeEditor();
    editor->SetTestColor(editor->PresetHSLColor(1));  // reds
    auto output = EmptyFrame(1, 1);
    ASSERT_TRUE(editor->filter(info, nullptr, {input}, output));
    const RgbaPicture out = ReadBack(output);
    EXPECT_LE(WorstDiff(out.At(0, 0), FromBytes(in.At(0, 0))), 1) << "red stays";
    // A pixel outside the window is replaced by middle grey, not merely stripped of its
    // saturation.
    EXPECT_LE(WorstDiff(out.At(1, 0), {0.5, 0.5, 0.5}), 1) << "blue turns grey";

    editor->GetHslEnabledSetting()->SetValue(TimeKey(0.0), false);
    EXPECT_FALSE(editor->filter(info, nullptr, {input}, output));
    // Switching the HSL group off does more than hide the test colour: after the filter call it is
    // gone from the editor.
    EXPECT_EQ(editor->GetTestColor(), nullptr);
}

TEST_F(ColorEditorRender, HalfFloatFramesStayHalfFloatBetweenPasses) {
    // Temperature then contrast: the first pass writes a temporary that the second must read as HDR.
    auto editor = MakeEditor();
    editor->GetTemperatureSetting()->SetValue(TimeKey(0.0), ValueKey(50.0));
    editor->GetContrastSetting()->SetValue(TimeKey(0.0), ValueKey(40.0));
    constexpr int w = 8, h = 1;
    std::vector<float> in;
    // Red climbs from 0.05 to 0.75, green falls from 0.6 to 0.25 and blue stays at 0.3, with full
    // alpha.
    for (int x = 0; x < w; ++x) in.insert(in.end(), {0.05f + 0.1f * x, 0.6f - 0.05f * x, 0.3f, 1.0f});
    auto input = pool->CreateFrame(PairF{ValueKey(w), ValueKey(h)});
    Texture2D* texture = input->GetTexture();
    // The frame is made half float before the upload, since the editor is to recognise HDR input
    // by its texture.
    texture->Resize(w, h, ImagePixelFormat::RGBA16F);
    glBindTexture(GL_TEXTURE_2D, texture->GetTextureId(0));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, in.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // The pixels were written with plain GL calls, which the texture object does not see, so it
    // has to be told that it holds a picture.
    texture->SetContentValid(true);
    input->SetSize(w, h);
    auto output = EmptyFrame(1, 1);
    ASSERT_TRUE(editor->filter(info, nullptr, {input}, output));
    const RgbaPicture out = ReadBack(output);
    ASSERT_EQ(out.width, w);
    const std::vector<uint8_t> down[3] = {FixedTable(FixedCurves::TempDownR_Curve),
                                          FixedTable(FixedCurves::TempDownG_Curve),
                                          FixedTable(FixedCurves::TempDownB_Curve)};
    const double k = ContrastSlope(40);
    for (int x = 0; x < w; ++x) {
        // HDR pixels are graded in their PQ form: encoded first, then moved half way towards the
        // table's value as for 8-bit pictures.
        Rgb pq = ToPq({in[x * 4], in[x * 4 + 1], in[x * 4 + 2]});
        for (int c = 0; c < 3; ++c) pq[c] = Clamp01(pq[c] + (Lookup(down[c], pq[c]) - pq[c]) * 0.5);
        // Follows the temporary between the passes: the first result is decoded for storage and
        // encoded again before the contrast. A second pass that took the temporary for an ordinary
        // picture would skip this and miss the expected values.
        Rgb second = ToPq(FromPq(pq));
        for (double& v : second) v = (v - 0.5) * k + 0.5;
        // Three levels are allowed here, not one as in the single-pass tests.
        EXPECT_LE(WorstDiff(out.At(x, 0), FromPq(second), 255), 3) << x;
    }
}

// A grade that is neutral by its values (curves on the identity or on the zero line, tone values
// keyframed at 0) draws, and gives back every pixel exactly as it came in.
TEST_F(ColorEditorRender, NeutralEditsLeaveEveryPixelAlone) {
    // Curves over hue wrap around, so they are looped, and their range of -1..1 puts "no change"
    // in the middle at 0.
    const auto hueCurve = [](std::map<ValueKey, ValueKey> nodes) {
        SmoothBezierCurve curve(-1.0, 1.0, true);
        curve.SetNodes(nodes);
        return curve;
    };
    // The same range without the loop, for curves over luma and saturation, whose two ends are
    // different points.
    const auto flatCurve = [](std::map<ValueKey, ValueKey> nodes) {
        SmoothBezierCurve curve(-1.0, 1.0, false);
        curve.SetNodes(nodes);
        return curve;
    };
    // Nodes on the diagonal: not the default curve, so the filter runs, yet each value maps to
    // itself.
    const SmoothBezierCurve identity3 = ToneCurve({{0.0, 0.0}, {0.5, 0.5}, {1.0, 1.0}});
    const SmoothBezierCurve identity4 = ToneCurve({{0.0, 0.0}, {0.3, 0.3}, {0.71, 0.71}, {1.0, 1.0}});
    using Edit = std::function<void(ColorEditor&)>;
    struct Case {
        const char* name;
        Edit edit;
    };
    // Turns a getter and a curve into an edit for the table. Both are captured by value because
    // the edit is called long after this function has returned.
    const auto curve = [](std::shared_ptr<EffectSetting<SmoothBezierCurve>> (ColorEditor::*getter)(),
                          SmoothBezierCurve value) {
        return [getter, value](ColorEditor& e) { (e.*getter)()->SetValue(TimeKey(0.0), value); };
    };
    // Adds a keyframe without setting a value. The tone value stays at 0, but the setting no
    // longer counts as default, so its step runs.
    const auto zeroKey = [](std::shared_ptr<EffectSetting<ValueKey>> (ColorEditor::*getter)()) {
        return [getter](ColorEditor& e) { (e.*getter)()->AddKeyframe(TimeKey(0.0)); };
    };
    const std::vector<Case> cases = {
        {"red identity, three nodes", curve(&ColorEditor::GetRedCurveSetting, identity3)},
        {"green identity, four nodes", curve(&ColorEditor::GetGreenCurveSetting, identity4)},
        {"brightness identity, three nodes", curve(&ColorEditor::GetBrightnessCurveSetting, identity3)},
        {"hue vs hue on the zero line",
         curve(&ColorEditor::GetHue2HueSetting, hueCurve({{0.2, 0.0}, {0.7, 0.0}}))},
        {"hue vs hue, one node at zero", curve(&ColorEditor::GetHue2HueSetting, hueCurve({{0.4, 0.0}}))},
        {"hue vs saturation on the zero line",
         curve(&ColorEditor::GetHue2SatSetting, hueCurve({{0.1, 0.0}, {0.6, 0.0}}))},
        {"hue vs luma on the zero line",
         curve(&ColorEditor::GetHue2LumSetting, hueCurve({{0.3, 0.0}, {0.9, 0.0}}))},
        {"luma vs saturation on the zero line",
         curve(&ColorEditor::GetLum2SatSetting, flatCurve({{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}}))},
        {"saturation vs saturation on the zero line",
         curve(&ColorEditor::GetSat2SatSetting, flatCurve({{0.0, 0.0}, {0.4, 0.0}, {1.0, 0.0}}))},
        {"tone values keyframed at zero",
         [&](ColorEditor& e) {
             // Adds the keyframe to nine tone settings, so their steps run together on one picture
             // and small errors could add up.
             for (auto getter : {&ColorEditor::GetTemperatureSetting, &ColorEditor::GetTintSetting,
                                 &ColorEditor::GetExposureSetting, &ColorEditor::GetContrastSetting,
                                 &ColorEditor::GetSaturationSetting, &ColorEditor::GetHighlightsSetting,
                                 &ColorEditor::GetShadowsSetting, &ColorEditor::GetWhitesSetting,
                                 &ColorEditor::GetBlacksSetting})
                 zeroKey(getter)(e);
         }},
        {"all curves neutral at once",
         [&](ColorEditor& e) {
             curve(&ColorEditor::GetRedCurveSetting, identity3)(e);
             curve(&ColorEditor::GetGreenCurveSetting, identity4)(e);
             curve(&ColorEditor::GetBlueCurveSetting, identity3)(e);
             curve(&ColorEditor::GetBrightnessCurveSetting, identity4)(e);
             curve(&ColorEditor::GetHue2HueSetting, hueCurve({{0.2, 0.0}, {0.7, 0.0}}))(e);
             curve(&ColorEditor::GetHue2SatSetting, hueCurve({{0.5, 0.0}}))(e);
             curve(&ColorEditor::GetLum2SatSetting, flatCurve({{0.0, 0.0}, {1.0, 0.0}}))(e);
         }},
    };
    // Every level of each channel, in many combinations: a grid of 16 x 16 x 16 colours plus all
    // 256 greys and 256 levels of each primary against a mid grey.
    constexpr int w = 256, h = 20;
    const RgbaPicture in = MakePicture(w, h, [](int x, int y) -> std::array<int, 3> {
        // Steps of 17 take 16 values from 0 to 255. The column holds red in its remainder by 16
        // and green in its quotient, and the row holds blue.
        if (y < 16) return {(x % 16) * 17, (x / 16) * 17, y * 17};
        if (y == 16) return {x, x, x};
        if (y == 17) return {x, 128, 128};
        if (y == 18) return {128, x, 128};
        return {128, 128, x};
    });
    auto input = Upload(in);
    for (const Case& c : cases) {
        auto editor = MakeEditor();
        c.edit(*editor);
        // Pre-filled with green, so a pass that reported success without drawing would show as a
        // large difference.
        auto output = FilledOutput();
        ASSERT_TRUE(editor->filter(info, nullptr, {input}, output)) << c.name;
        const RgbaPicture out = ReadBack(output);
        ASSERT_EQ(out.width, w) << c.name;
        int moved = 0, worst = 0;
        // Runs over the raw channel values, so alpha is compared as well. Both the number of
        // changed values and the largest change are kept for the message.
        for (size_t i = 0; i < out.pixels.size(); ++i) {
            const int d = std::abs(out.pixels[i] - in.pixels[i]);
            moved += d != 0;
            worst = std::max(worst, d);
        }
        // No tolerance here, unlike the graded tests: a neutral edit that is off by one level
        // fails.
        EXPECT_EQ(worst, 0) << c.name << ": " << moved << " channel values moved";
        // The distance from the first element is the case's index, used to name the picture. It
        // works because c is a reference into the vector and not a copy.
        if (worst != 0) SavePng(out, std::string("neutral_edit_") + std::to_string(&c - cases.data()));
    }
}

// A tone curve of fewer than two nodes (read from a file or set through the API) is the identity,
// not a black or flat channel; a wheel gain that is NaN counts as 0 and one beyond the wheel's range
// as its bound, so neither wipes a channel out.
TEST_F(ColorEditorRender, ShortToneCurvesAndUnboundedWheelGainsKeepTheirChannels) {
    // Reads a curve the way a stored one arrives, through the curve's own reader, which must
    // accept lists with no node or one node.
    const auto fromJson = [](const char* text) {
        rapidjson::Document document;
        document.Parse(text);
        SmoothBezierCurve curve;
        EXPECT_TRUE(curve.Unserialize(document)) << text;
        return curve;
    };
    using Edit = std::function<void(ColorEditor&)>;
    const auto curve = [](std::shared_ptr<EffectSetting<SmoothBezierCurve>> (ColorEditor::*getter)(),
                          SmoothBezierCurve value) -> Edit {
        return [getter, value](ColorEditor& e) { (e.*getter)()->SetValue(TimeKey(0.0), value); };
    };
    // Takes a pointer to a member of the wheel, so one helper can set any single gain and leave
    // the rest at their defaults.
    const auto wheel = [](float ColorWheel::*gain, float value) -> Edit {
        return [gain, value](ColorEditor& e) {
            ColorWheel w;
            w.*gain = value;
            e.GetColorWheelSetting()->SetValue(TimeKey(0.0), w);
        };
    };
    struct Case {
        const char* name;
        Edit edit;
        Edit same;  // an edit with the picture the case must give; none: the input itself
    };
    // The short curves and the NaN gains must give back the input. The gains out of range must
    // match the picture of their bound: -1e30 and -infinity that of -1, +infinity that of 1.
    const std::vector<Case> cases = {
        {"red curve read without nodes",
         curve(&ColorEditor::GetRedCurveSetting,
               fromJson(R"({"mMinValue":0,"mMaxValue":1,"ColorCurve":[]})")),
         nullptr},
        {"red curve read with one node",
         curve(
             &ColorEditor::GetRedCurveSetting,
             fromJson(
                 R"({"mMinValue":0,"mMaxValue":1,"ColorCurve":{"keyLoop":false,"nodes":[{"key":0.5,"val":0.2}]}})")),
         nullptr},
        {"green curve of one node", curve(&ColorEditor::GetGreenCurveSetting, ToneCurve({{0.3, 0.9}})),
         nullptr},
        {"brightness curve without nodes", curve(&ColorEditor::GetBrightnessCurveSetting, ToneCurve({})),
         nullptr},
        {"highlights red gain NaN", wheel(&ColorWheel::HighlightsR, NAN), nullptr},
        {"shift red gain NaN", wheel(&ColorWheel::ShiftR, NAN), nullptr},
        {"highlights red gain -1e30", wheel(&ColorWheel::HighlightsR, -1e30f),
         wheel(&ColorWheel::HighlightsR, -1.0f)},
        {"halftone red gain -infinity", wheel(&ColorWheel::HalftoneR, -INFINITY),
         wheel(&ColorWheel::HalftoneR, -1.0f)},
        {"shadows blue gain +infinity", wheel(&ColorWheel::ShadowsB, INFINITY),
         wheel(&ColorWheel::ShadowsB, 1.0f)},
    };
    constexpr int w = 256, h = 2;
    // The first row holds all greys. In the second, red rises, green falls, and blue takes each
    // level once, because 7 has no factor in common with 256.
    const RgbaPicture in = MakePicture(w, h, [](int x, int y) -> std::array<int, 3> {
        return y == 0 ? std::array<int, 3>{x, x, x} : std::array<int, 3>{x, 255 - x, (x * 7) % 256};
    });
    auto input = Upload(in);
    for (const Case& c : cases) {
        // Adds the case's name to any failure below, including those without a message of their
        // own.
        SCOPED_TRACE(c.name);
        RgbaPicture want = in;
        // The reference goes through the same filter with the bound as its gain, so the two
        // pictures can be compared without tolerance.
        if (c.same) {
            auto reference = MakeEditor();
            c.same(*reference);
            auto output = FilledOutput();
            ASSERT_TRUE(reference->filter(info, nullptr, {input}, output));
            want = ReadBack(output);
        }
        auto editor = MakeEditor();
        c.edit(*editor);
        auto output = FilledOutput();
        // The result is not checked, because an edit without effect may either draw the same
        // picture or report that there is nothing to do.
        editor->filter(info, nullptr, {input}, output);
        // An output that is still green was not drawn, which stands for the input passing through
        // unchanged.
        const RgbaPicture out = IsPrefilled(ReadBack(output)) ? in : ReadBack(output);
        ASSERT_EQ(out.pixels.size(), want.pixels.size());
        int worst = 0, redSum = 0;
        for (size_t i = 0; i < out.pixels.size(); ++i) {
            worst = std::max(worst, std::abs(out.pixels[i] - want.pixels[i]));
            // The values come in fours with red first, so every fourth one is red.
            if (i % 4 == 0) redSum += out.pixels[i];
        }
        EXPECT_EQ(worst, 0);
        // Guards against the reference and the result being wrong in the same way: both could have
        // lost their red and still be equal.
        EXPECT_GT(redSum, 0);
    }
}
