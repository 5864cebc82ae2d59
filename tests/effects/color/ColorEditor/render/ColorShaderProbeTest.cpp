// The three colour-grading programs drawn by hand on Mesa: uniforms and curve tables set by the test,
// pixels compared with the formulas in ColorReference.h.

#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ColorReference.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"

using namespace colourref;

namespace {

// Draws small pictures through one shader program at a time and compares the pixels read back with
// the same arithmetic done on the CPU. Run (8-bit) and RunHalf (half-float) take a ProgramInfo and
// a callback: they fetch the program, fill its samplers with tables, upload the source and call
// Draw, which runs the callback while the program is current. Uniform values stay in a program
// object between draws, so callbacks first switch everything off with Neutral or set each value
// they depend on. Curve textures pile up in the fixture until TearDown.
struct ProgramInfo {
    const char* program;
    const char* fragment;
    // The order fixes the texture units: entry i is bound to unit i + 1, so twelve names take
    // units 1 to 12.
    std::vector<const char*> samplers;
};

// Neutral recognises a program by the address of its constant, so pass these by reference and
// never as copies.
const ProgramInfo kTemp = {
    "ColorEditorTempProgram",
    "fsrc_main_color_temp",
    {"TexTempUpR", "TexTempUpG", "TexTempUpB", "TexTempDownR", "TexTempDownG", "TexTempDownB", "TexTintUpR",
     "TexTintUpG", "TexTintUpB", "TexTintDownR", "TexTintDownG", "TexTintDownB"}};
const ProgramInfo kLights = {
    "ColorEditorLightsProgram",
    "fsrc_main_color_lights",
    {"TexhighlightsUp", "TexhighlightsDown", "TexshadowsUp", "TexshadowsDown", "TexWhitesUp", "TexWhitesDown",
     "TexblacksUp", "TexblacksDown", "TexExposureUp", "TexExposureDown"}};
const ProgramInfo kAdvanced = {"ColorEditorAdvancedProgram",
                               "fsrc_main_color_advanced",
                               {"TexR", "TexG", "TexB", "TexW", "TexHue2Sat", "TexHue2Hue", "TexHue2Lum",
                                "TexLum2Sat", "TexSat2Sat", "TexHighlights", "TexHalftone", "TexShadows"}};

// Builds a 256-entry curve. The clamp comes before the cast because the cast alone would wrap: i +
// 40 at i = 250 is 290, stored as 255 and not as 34.
std::vector<uint8_t> Table(const std::function<int(int)>& f) {
    std::vector<uint8_t> t(256);
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(std::clamp(f(i), 0, 255));
    return t;
}

class ColorShaderProbe : public EffectGLTest {
protected:
    void TearDown() override {
        // Deleting textures needs a current GL context, so it happens before the base class tears
        // anything down.
        if (!curveTextures.empty())
            glDeleteTextures(static_cast<GLsizei>(curveTextures.size()), curveTextures.data());
        EffectGLTest::TearDown();
    }

    // Pairs the common vertex shader with the program's own fragment text. Callers treat 0 as
    // failure.
    unsigned Program(const ProgramInfo& p) {
        return device->GetPainter()->GetProgram(p.program, "vsrc_tex", ShaderSources::Find("vsrc_tex"),
                                                p.fragment, ShaderSources::Find(p.fragment));
    }

    // Gives every sampler of the program a unit of its own (1, 2, ...) holding the identity table,
    // or the table given for it.
    void BindTables(unsigned program, const ProgramInfo& p,
                    const std::map<std::string, std::vector<uint8_t>>& tables = {}) {
        // glUniform1i writes to the current program, so this must precede the sampler assignments
        // in the loop.
        glUseProgram(program);
        for (size_t i = 0; i < p.samplers.size(); ++i) {
            auto found = tables.find(p.samplers[i]);
            // A sampler without a table of its own gets entry i = i, which makes its curve change
            // nothing.
            const std::vector<uint8_t> table =
                found != tables.end() ? found->second : Table([](int i) { return i; });
            GLuint texture = 0;
            glGenTextures(1, &texture);
            // Every call makes new textures and the fixture keeps them alive for the draw. The
            // first test makes 68: two runs over 12, 10 and 12 samplers.
            curveTextures.push_back(texture);
            // Unit 0 is left free, because Draw puts the source picture there.
            glActiveTexture(GL_TEXTURE1 + static_cast<GLenum>(i));
            glBindTexture(GL_TEXTURE_1D, texture);
            // The default minifying filter expects mipmaps. With level 0 alone the texture would
            // be incomplete and would not sample properly. Nearest also returns a stored entry and
            // never a blend of two neighbours.
            glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            // Keeps coordinate 1.0 on entry 255. With the default repeat it would wrap round to
            // entry 0, turning white into black under an identity curve.
            glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // GL_R8 is normalised, so the shader reads byte 255 as 1.0 and byte 64 as about 0.251.
            glTexImage1D(GL_TEXTURE_1D, 0, GL_R8, 256, 0, GL_RED, GL_UNSIGNED_BYTE, table.data());
            glUniform1i(glGetUniformLocation(program, p.samplers[i]), static_cast<GLint>(i + 1));
        }
        // Later uploads bind textures on whichever unit is active. Without this they could replace
        // the last curve table.
        glActiveTexture(GL_TEXTURE0);
    }

    // A name the linked program does not have gives location -1, which glUniform ignores without
    // raising an error. A misspelt name therefore shows up only as wrong pixels.
    static void Int(unsigned program, const char* name, int v) {
        glUniform1i(glGetUniformLocation(program, name), v);
    }
    static void Float(unsigned program, const char* name, float v) {
        glUniform1f(glGetUniformLocation(program, name), v);
    }

    // Expects the curve tables to be on units 1 and up already. The callback comes after the
    // program is made current, so it may call glUniform directly, and after TexSrc and IsHDR are
    // set, so it need not set them.
    void Draw(unsigned program, Texture2D* source, Texture2D* target, const std::function<void()>& uniforms) {
        FrameBufferObject* fb = device->GetPainter()->GetFrameBuffer();
        // A failed ASSERT leaves only Draw. The caller carries on and reads the target back
        // anyway.
        ASSERT_TRUE(fb->Bind(target));
        glUseProgram(program);
        Int(program, "TexSrc", 0);
        // Taken from the texture format, so the 8-bit and half-float paths cannot be confused by a
        // test.
        Int(program, "IsHDR", source->IsHalfFloat() ? 1 : 0);
        uniforms();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source->GetTextureId(0));
        glBindVertexArray(device->GetPainter()->GetQuadVao());
        // The quad's four corners are drawn as a fan of two triangles.
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glBindVertexArray(0);
        glUseProgram(0);
        fb->Unbind(true);
        // GL keeps an error flag until it is read, so a mistake made earlier, in BindTables for
        // example, is reported here too.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // 8-bit: the picture through the program into a new frame, read back.
    RgbaPicture Run(const ProgramInfo& p, const RgbaPicture& in,
                    const std::function<void(unsigned)>& uniforms,
                    const std::map<std::string, std::vector<uint8_t>>& tables = {}) {
        const unsigned program = Program(p);
        EXPECT_NE(program, 0u) << p.program;
        // EXPECT does not stop the test, so an empty picture is returned and no draw is attempted
        // with program 0.
        if (program == 0) return {};
        BindTables(program, p, tables);
        auto source = Upload(in);
        auto target = EmptyFrame(in.width, in.height);
        Draw(program, source->GetTexture(), target->GetTexture(), [&] { uniforms(program); });
        return ReadBack(target);
    }

    // Half-float: scRGB values (RGBA per pixel) through the program; the result and the source as
    // stored (after rounding to half floats).
    std::vector<float> RunHalf(const ProgramInfo& p, int w, int h, const std::vector<float>& in,
                               const std::function<void(unsigned)>& uniforms, std::vector<float>* stored) {
        const unsigned program = Program(p);
        EXPECT_NE(program, 0u);
        // No tables are passed on, so half-float runs see identity curves on all samplers.
        BindTables(program, p);
        const PairF size{ValueKey(w), ValueKey(h)};
        Texture2D* source = pool->NewTexture(size, ImagePixelFormat::RGBA16F);
        Texture2D* target = pool->NewTexture(size, ImagePixelFormat::RGBA16F);
        glBindTexture(GL_TEXTURE_2D, source->GetTextureId(0));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Reads w * h * 4 floats, so the input must hold at least that many. Values such as 0.2
        // have no exact half-float form and are rounded as they are stored.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, in.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // The pixels arrived through plain GL calls, so the wrapper has to be told that it now
        // holds a picture.
        source->SetContentValid(true);
        Draw(program, source, target, [&] { uniforms(program); });
        const auto read = [&](Texture2D* t) {
            std::vector<float> out(static_cast<size_t>(w) * h * 4);
            FrameBufferObject* fb = device->GetPainter()->GetFrameBuffer();
            EXPECT_TRUE(fb->BindClear(t, false));
            glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, out.data());
            fb->Unbind(false);
            return out;
        };
        // The draw only samples the source, so reading it afterwards still gives the values the
        // shader saw.
        if (stored) *stored = read(source);
        return read(target);
    }

    // Names made by BindTables and owned by the fixture. They must outlive the draw that samples
    // them.
    std::vector<GLuint> curveTextures;
};

// Fills all four channels, alpha included. The standard fixes the output of mt19937, so one seed
// gives the same bytes on every platform.
RgbaPicture RandomPicture(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    RgbaPicture p(w, h);
    for (auto& v : p.pixels) v = static_cast<uint8_t>(random() % 256);
    return p;
}

// Needs the program to be current. Any ProgramInfo other than kTemp and kLights falls into the
// last branch, which clears the four main switches only: values behind a switch, such as
// bEnableTest, keep what an earlier draw gave them.
void Neutral(const ProgramInfo& p, unsigned program) {
    if (&p == &kTemp) {
        glUniform1f(glGetUniformLocation(program, "temperature"), 0.0f);
        glUniform1f(glGetUniformLocation(program, "tint"), 0.0f);
    } else if (&p == &kLights) {
        for (const char* name :
             {"exposure", "contrast", "saturation", "highlights", "shadows", "whites", "blacks"})
            glUniform1f(glGetUniformLocation(program, name), 0.0f);
    } else {
        for (const char* name : {"iRGBCurveEnabled", "iHSYCurveEnabled", "iWheelEnabled", "iHSLEnabled"})
            glUniform1i(glGetUniformLocation(program, name), 0);
    }
}

}  // namespace

// Also run with MESA_GL_VERSION_OVERRIDE=3.3 by CTest, so the texts stay within GLSL 3.30.
TEST_F(ColorShaderProbe, AllProgramsLinkAndLeaveColoursAloneWhenEveryFilterIsOff) {
    const RgbaPicture in = RandomPicture(16, 8, 7);
    for (const ProgramInfo* p : {&kTemp, &kLights, &kAdvanced}) {
        const RgbaPicture out = Run(*p, in, [&](unsigned program) { Neutral(*p, program); });
        // Exact equality, alpha included: with every filter off, an 8-bit picture may not change
        // by even one level.
        EXPECT_EQ(out.pixels, in.pixels) << p->program;

        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<float> hdr(16 * 8 * 4);
        for (float& v : hdr) v = unit(random);
        std::vector<float> stored;
        const std::vector<float> got = RunHalf(
            *p, 16, 8, hdr, [&](unsigned program) { Neutral(*p, program); }, &stored);
        // Stops before the loop below could index past the end of the shorter vector.
        ASSERT_EQ(got.size(), stored.size());
        float worst = 0;
        for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - stored[i]));
        // Half floats just below 1 lie about 0.0005 apart, so this allows roughly two steps.
        EXPECT_LE(worst, 1e-3f) << p->program;
    }
}

TEST_F(ColorShaderProbe, ContrastTurnsAboutTheMiddleWithTheTangentSlope) {
    // Levels run from 91 to 183, on both sides of the middle at 127.5. At contrast 100 only green
    // at x = 7 is pushed past 1, to about 1.013.
    const RgbaPicture in = MakePicture(8, 1, [](int x, int) -> std::array<int, 3> {
        const int v = 96 + 12 * x;
        return {v, v + 3, v - 5};
    });
    for (double contrast : {100.0, -100.0, 37.0}) {
        const RgbaPicture out = Run(kLights, in, [&](unsigned program) {
            Neutral(kLights, program);
            Float(program, "contrast", static_cast<float>(contrast));
        });
        const double k = ContrastSlope(contrast);
        for (int x = 0; x < 8; ++x) {
            Rgb want = FromBytes(in.At(x, 0));
            for (double& v : want) v = (v - 0.5) * k + 0.5;
            // One level of slack covers rounding to 8 bits.
            EXPECT_LE(WorstDiff(out.At(x, 0), want), 1) << "contrast " << contrast << " x " << x;
        }
    }
    // The loop uses ContrastSlope for its own expectation, so these fixed numbers pin the function
    // itself. They are the tangents of 67 and 23 degrees, hence reciprocals: equal settings up and
    // down undo each other.
    EXPECT_NEAR(ContrastSlope(100), 2.3559, 1e-3);
    EXPECT_NEAR(ContrastSlope(-100), 0.4245, 1e-3);
}

TEST_F(ColorShaderProbe, SaturationMinus100GivesGreyOfTheSameLuma) {
    const RgbaPicture in = MakePicture(6, 1, [](int x, int) -> std::array<int, 3> {
        static const int colours[6][3] = {{230, 20, 20},  {20, 200, 40},   {30, 60, 220},
                                          {250, 240, 10}, {128, 128, 128}, {90, 30, 160}};
        return {colours[x][0], colours[x][1], colours[x][2]};
    });
    const RgbaPicture out = Run(kLights, in, [&](unsigned program) {
        Neutral(kLights, program);
        Float(program, "saturation", -100.0f);
    });
    for (int x = 0; x < 6; ++x) {
        const uint8_t* px = out.At(x, 0);
        // Each channel may be one level off the ideal grey, so two channels may differ by two.
        EXPECT_LE(std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]}), 2) << x;
        const Rgb hsy = RgbToHsy(FromBytes(in.At(x, 0)));
        // The expected grey is the source with saturation 0 and its luma kept, so a plain average
        // of the channels would fail.
        EXPECT_LE(WorstDiff(px, HsyToRgb({hsy[0], 0.0, hsy[2]})), 1) << x;
    }
}

TEST_F(ColorShaderProbe, HslWindowWrapsPast360WithSoftEdges) {
    // Hues 5 (inside through the wrap), 325 and 15 (halfway down the soft edges), 30 (outside), 350.
    const double hues[5] = {5, 325, 15, 30, 350};
    const RgbaPicture in = MakePicture(5, 1, [&](int x, int) -> std::array<int, 3> {
        const Rgb c = HslToRgb({hues[x], 1.0, 0.5});
        return {Level(c[0]), Level(c[1]), Level(c[2])};
    });
    const RgbaPicture tested = Run(kAdvanced, in, [&](unsigned program) {
        Neutral(kAdvanced, program);
        Int(program, "iHSLEnabled", 1);
        Int(program, "HslColorCount", 0);
        Int(program, "bEnableTest", 1);
        // Centre 350 and range 40 give full weight from 330 through 0 to 10. The 10-degree edges
        // then fall to nothing at 320 and 20. Saturation and luminance are centred on 50 with
        // range 100, which covers their whole scale, so hue alone decides.
        const std::pair<const char*, int> window[] = {
            {"iTestHue", 350}, {"iTestHueRange", 40},  {"iTestHueLeft", 10}, {"iTestHueRight", 10},
            {"iTestSat", 50},  {"iTestSatRange", 100}, {"iTestSatLeft", 0},  {"iTestSatRight", 0},
            {"iTestLum", 50},  {"iTestLumRange", 100}, {"iTestLumLeft", 0},  {"iTestLumRight", 0}};
        for (const auto& [name, value] : window) Int(program, name, value);
    });
    for (int x = 0; x < 5; ++x) {
        const Rgb c = FromBytes(in.At(x, 0));
        // Rounding to bytes shifts the hue a little, so the weight is worked out from the stored
        // colour and not from hues[x].
        const Rgb hsl = RgbToHsl(c);
        const double r = Window(hsl[0], 350, 40, 10, 10, 360) * Window(hsl[1] * 100, 50, 100, 0, 0, 100) *
                         Window(hsl[2] * 100, 50, 100, 0, 0, 100);
        Rgb want;
        // The test view fades to middle grey outside the window: a channel at 1.0 stays 1.0 for r
        // = 1, becomes 0.75 for r = 0.5 and 0.5 for r = 0.
        for (int i = 0; i < 3; ++i) want[i] = c[i] + (0.5 - c[i]) * (1 - r);
        EXPECT_LE(WorstDiff(tested.At(x, 0), want), 1) << "hue " << hues[x];
    }
    // Checks the reference window at exact hues, which the byte colours above cannot hit.
    EXPECT_DOUBLE_EQ(Window(5, 350, 40, 10, 10, 360), 1.0);
    EXPECT_NEAR(Window(325, 350, 40, 10, 10, 360), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(Window(30, 350, 40, 10, 10, 360), 0.0);

    // The same window as a list entry turning its hues by 120 degrees and lowering alpha by 40 %.
    const RgbaPicture shifted = Run(kAdvanced, in, [&](unsigned program) {
        Neutral(kAdvanced, program);
        Int(program, "iHSLEnabled", 1);
        Int(program, "HslColorCount", 1);
        Int(program, "bEnableTest", 0);
        const std::pair<const char*, int> entry[] = {
            {"iHue", 350},       {"iHueRange", 40}, {"iHueLeft", 10},   {"iHueRight", 10},
            {"iHueOffset", 120}, {"iSat", 50},      {"iSatRange", 100}, {"iSatLeft", 0},
            {"iSatRight", 0},    {"iSatOffset", 0}, {"iLum", 50},       {"iLumRange", 100},
            {"iLumLeft", 0},     {"iLumRight", 0},  {"iLumOffset", 0},  {"iAlphaOffset", 40}};
        for (const auto& [name, value] : entry) Int(program, name, value);
    });
    for (int x = 0; x < 5; ++x) {
        const Rgb hsl = RgbToHsl(FromBytes(in.At(x, 0)));
        // The saturation and luminance windows are 1 throughout, so they are left out of the
        // product.
        const double r = Window(hsl[0], 350, 40, 10, 10, 360);
        // The turn scales with the weight: hue 350 moves the full 120 to 470, which wraps to 110,
        // while 325 moves 60 to 385 and wraps to 25.
        double hue = hsl[0] + 120 * r;
        if (hue > 360) hue -= 360;
        const Rgb want = HslToRgb({hue, hsl[1], hsl[2]});
        // Alpha follows the same weight: 153 inside the window, 204 halfway down an edge and 255
        // outside.
        EXPECT_LE(WorstDiff(shifted.At(x, 0), want, Level(1.0 - 0.4 * r)), 1) << "hue " << hues[x];
    }
}

TEST_F(ColorShaderProbe, TintIsMeasuredFromTheWarmedColour) {
    // Lifting and halving do not commute, which makes the order visible. Level 100 is warmed to
    // 120 and then tinted to 96. Taking the tint from the source colour would give 100, well
    // beyond the tolerance.
    const auto down = Table([](int i) { return i + 40; });
    const auto up = Table([](int i) { return i / 2; });
    std::map<std::string, std::vector<uint8_t>> tables;
    // The other six tables stay identity, so using the curves for the wrong direction would leave
    // that step without effect.
    for (const char* name : {"TexTempDownR", "TexTempDownG", "TexTempDownB"}) tables[name] = down;
    for (const char* name : {"TexTintUpR", "TexTintUpG", "TexTintUpB"}) tables[name] = up;
    const RgbaPicture in = MakePicture(8, 1, [](int x, int) -> std::array<int, 3> {
        return {20 + 30 * x, 200 - 20 * x, 100};
    });
    const RgbaPicture out = Run(
        kTemp, in,
        [&](unsigned program) {
            Float(program, "temperature", 50.0f);  // the down curves at half strength
            Float(program, "tint", -40.0f);        // the tint-up curves at 40 %
        },
        tables);
    for (int x = 0; x < 8; ++x) {
        const Rgb src = FromBytes(in.At(x, 0));
        Rgb want;
        for (int c = 0; c < 3; ++c) {
            const double warmed = Clamp01(src[c] + (Lookup(down, src[c]) - src[c]) * 0.5);
            want[c] = Clamp01(warmed + (Lookup(up, warmed) - warmed) * 0.4);
        }
        EXPECT_LE(WorstDiff(out.At(x, 0), want), 1) << x;
    }
}

TEST_F(ColorShaderProbe, HalfFloatFramesAreGradedInPqSpace) {
    // Contrast works on the PQ signal of the BT.2020 colour and the result comes back as scRGB.
    std::vector<float> in;
    const Rgb colours[4] = {{0.2, 0.3, 0.4}, {0.8, 0.6, 0.1}, {1.0, 1.0, 1.0}, {0.05, 0.5, 0.9}};
    for (const Rgb& c : colours) in.insert(in.end(), {float(c[0]), float(c[1]), float(c[2]), 1.0f});
    std::vector<float> stored;
    const std::vector<float> got = RunHalf(
        kLights, 4, 1, in,
        [&](unsigned program) {
            Neutral(kLights, program);
            Float(program, "contrast", 40.0f);
        },
        &stored);
    const double k = ContrastSlope(40);
    for (int i = 0; i < 4; ++i) {
        // Starts from the values as stored, so rounding of the input does not count as a shader
        // error.
        Rgb pq = ToPq({stored[i * 4], stored[i * 4 + 1], stored[i * 4 + 2]});
        for (double& v : pq) v = (v - 0.5) * k + 0.5;
        const Rgb want = FromPq(pq);
        // The allowance grows with the value, as half-float spacing does, and the fixed part
        // covers values near 0. For a want of 1.0 it is 0.004.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[i * 4 + c], want[c], 2e-3 + 2e-3 * std::abs(want[c])) << i << " " << c;
    }

    // The highlights wheel weights by the HDR luma of the PQ signal (matrix only, no second PQ step).
    std::vector<float> wheeled = RunHalf(
        kAdvanced, 4, 1, in,
        [&](unsigned program) {
            Neutral(kAdvanced, program);
            Int(program, "iWheelEnabled", 1);
            Int(program, "iHighlightsEnabled", 1);
            // Raises red, leaves green and lowers blue, so one draw covers both signs and zero.
            Float(program, "iHighlightsR", 0.5f);
            Float(program, "iHighlightsG", 0.0f);
            Float(program, "iHighlightsB", -0.5f);
            Int(program, "iHalftoneEnabled", 0);
            Int(program, "iShadowsEnabled", 0);
            Int(program, "iShiftEnabled", 0);
        },
        &stored);
    const auto identity = Table([](int i) { return i; });
    for (int i = 0; i < 4; ++i) {
        const Rgb pq = ToPq({stored[i * 4], stored[i * 4 + 1], stored[i * 4 + 2]});
        // The offset and weights map a grey signal from 0..1 to 0.0627..0.9214, so even black has
        // a small weight.
        const double y = 0.2256 * pq[0] + 0.5822 * pq[1] + 0.0509 * pq[2] + 0.0627;
        const double weight = Lookup(identity, y);
        // For a grey PQ signal of 0.5 the weight is about 0.492, which takes red to about 0.623
        // and blue to about 0.377.
        const Rgb graded = {Clamp01(pq[0] + 0.5 * weight * pq[0]), pq[1],
                            Clamp01(pq[2] - 0.5 * weight * pq[2])};
        const Rgb want = FromPq(graded);
        // Looser than the contrast check, because the weight passes through a table of only 256
        // steps.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(wheeled[i * 4 + c], want[c], 2e-2 + 1e-2 * std::abs(want[c])) << i << " " << c;
    }
}

TEST_F(ColorShaderProbe, HsyCurvesMoveSaturationHueAndLuma) {
    const RgbaPicture in = MakePicture(6, 1, [](int x, int) -> std::array<int, 3> {
        static const int colours[6][3] = {{210, 40, 40},  {40, 180, 60},   {60, 80, 210},
                                          {230, 200, 60}, {120, 120, 120}, {150, 60, 170}};
        return {colours[x][0], colours[x][1], colours[x][2]};
    });
    // The table is constant, so the test does not depend on where in the curve a colour is looked
    // up.
    struct Case {
        const char* sampler;
        int byte;  // the constant table
    };
    // TexHue2Lum appears twice because raising and lowering luma follow different formulas below.
    for (const Case& c : {Case{"TexHue2Sat", 64}, Case{"TexHue2Hue", 191}, Case{"TexHue2Lum", 200},
                          Case{"TexHue2Lum", 40}, Case{"TexLum2Sat", 230}, Case{"TexSat2Sat", 100}}) {
        const RgbaPicture out =
            Run(kAdvanced, in,
                [&](unsigned program) {
                    Neutral(kAdvanced, program);
                    Int(program, "iHSYCurveEnabled", 1);
                    // Clears the switches left on by the previous case before turning on the one
                    // under test.
                    for (const char* name : {"TexHue2SatEnabled", "TexHue2HueEnabled", "TexHue2LumEnabled",
                                             "TexLum2SatEnabled", "TexSat2SatEnabled"})
                        Int(program, name, 0);
                    Int(program, (std::string(c.sampler) + "Enabled").c_str(), 1);
                },
                {{c.sampler, Table([&](int) { return c.byte; })}});
        // Maps the byte to -1..1 with no change at the middle: 64 gives about -0.498, 191 about
        // 0.498, 200 about 0.569 and 40 about -0.686.
        const double s = 2.0 * c.byte / 255.0 - 1.0;  // every look-up gives the same signed change
        const std::string which = c.sampler;
        for (int x = 0; x < 6; ++x) {
            const Rgb hsy = RgbToHsy(FromBytes(in.At(x, 0)));
            double dH = 0, dS = 0, dY = 0;
            if (which == "TexHue2Hue")
                dH = -0.5 * s;
            else if (which == "TexHue2Lum")
                dY = s;
            else
                dS = s;
            // Hue changes by at most half a turn, so one wrap is enough. Byte 191 turns it back by
            // about 90 degrees, so a hue of 0 ends near 270.
            double H = (hsy[0] / 360.0 + dH) * 360.0;
            if (H < 0)
                H += 360;
            else if (H > 360)
                H -= 360;
            // The change is proportional to the saturation already there, so a grey stays grey.
            const double S = dS != 0 ? Clamp01(hsy[1] + dS * hsy[1]) : hsy[1];
            // Luma changes fade in smoothly with saturation: none at 0, half at 0.25 and full from
            // 0.5 up. The grey sample therefore keeps its luma.
            const double weight = [&] {
                const double t = Clamp01(S / 0.5);
                return t * t * (3 - 2 * t);
            }();
            Rgb want;
            // Lowering changes luma inside HSY. Raising converts to RGB first and adds one amount,
            // scaled by the old luma, to all three channels, each clamped on its own.
            if (dY < 0) {
                want = HsyToRgb({H, S, Clamp01(hsy[2] + dY * weight)});
            } else {
                want = HsyToRgb({H, S, hsy[2]});
                for (double& v : want) v = Clamp01(v + dY * weight * hsy[2]);
            }
            EXPECT_LE(WorstDiff(out.At(x, 0), want), 1) << c.sampler << " " << c.byte << " x " << x;
        }
    }
}
