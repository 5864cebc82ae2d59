/*
 * Drives GLPainter through small offscreen renders and compares the pixels read back with colours
 * worked out by hand. In the fixture tests a helper uploads source textures, binds a target to the
 * frame buffer, runs a draw callback, unbinds and reads the result. Textures that must outlive a
 * helper are recorded in the fixture and released before the device is torn down. The share-group
 * tests build devices of their own instead, and the placement and filter tests call static
 * functions that return numbers, so they draw nothing.
 */
#include <cmath>
#include <functional>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "PainterTestSupport.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/EglGLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/foundation/utils/Geometry.h"

using paintertest::MakeHalfFloat;
using paintertest::MakeRgba8;
using paintertest::MakeTarget;
using paintertest::ReadBytes;
using paintertest::ReadFloats;

namespace {

using Rgba = std::array<float, 4>;

// Serves both for positions given as fractions of the canvas and for sizes in pixels; the
// parameter it is passed to decides which.
PairF P(double x, double y) {
    return PairF(ValueKey(x), ValueKey(y));
}

// The fixture's device and frame buffer come from the base class; this class adds the painter and
// the list of textures to give back.
class PainterTest : public CurrentDeviceTest {
protected:
    PainterTest() : CurrentDeviceTest("PainterTest") {}
    void SetUp() override {
        // The base must run first, because the painter is fetched from the device it prepares.
        CurrentDeviceTest::SetUp();
        painter = device->GetPainter();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests use the
        // pointer without checking it.
        ASSERT_NE(painter, nullptr);
    }
    void TearDown() override {
        // Textures go back while the device is still there, so this precedes the base's TearDown.
        for (Texture2D* t : textures) t->Release();
        CurrentDeviceTest::TearDown();
    }
    // Takes over the duty to release the texture and returns the same pointer, so it can wrap a
    // maker call. A kept texture must not be released elsewhere unless it is first taken off the
    // list, as BlendPixel does.
    Texture2D* Keep(Texture2D* t) {
        textures.push_back(t);
        return t;
    }
    // A 2 x 2 half-float texture of one colour (exact for the values the tests use).
    Texture2D* Solid(const Rgba& c) {
        std::vector<float> pixels;
        for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), c.begin(), c.end());
        return Keep(MakeHalfFloat(device, 2, 2, pixels));
    }
    // Channels must lie in 0 to 1, as they are rounded to bytes: 0.5 becomes lround(127.5) = 128
    // and reads as 128 / 255, about 0.502. That rounding is why many comparisons below allow 1.5 /
    // 255.
    Texture2D* Solid8(const Rgba& c) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 4; ++i) {
            for (float v : c) pixels.push_back(static_cast<uint8_t>(std::lround(v * 255.0f)));
        }
        return Keep(MakeRgba8(device, 2, 2, pixels));
    }
    // Renders into a fresh target (cleared to transparent black) and returns its first pixel.
    Rgba RenderPixel(const std::function<void()>& draw, bool halfFloat = true, int w = 2, int h = 2) {
        Texture2D* target = MakeTarget(device, w, h, halfFloat);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed bind is
        // recorded and the draw still runs.
        EXPECT_TRUE(fbo->Bind(target));
        draw();
        fbo->Unbind(true);
        // The pixels are copied into a vector before the target is released, so the result does
        // not depend on the texture.
        std::vector<float> pixels = ReadFloats(*fbo, target);
        target->Release();
        return {pixels[0], pixels[1], pixels[2], pixels[3]};
    }
    // The pool lends a device at most 100 textures: the many small renders give theirs back at once.
    Rgba BlendPixel(const Rgba& base, const Rgba& blend, int mode, double opacity) {
        // A negative red stands for "no base": Blend is then given a null pointer.
        Texture2D* b = base[0] < 0 ? nullptr : Solid8(base);
        Texture2D* s = Solid8(blend);
        // The default half-float target is used, so blend results above 1 can be read back
        // unclamped.
        const Rgba out = RenderPixel([&] { painter->Blend(b, s, mode, ValueKey(opacity)); });
        for (Texture2D* t : {b, s}) {
            if (!t) continue;
            // Taken off the list before the release; otherwise TearDown would release the same
            // texture a second time.
            std::erase(textures, t);
            t->Release();
        }
        return out;
    }
    // Returns the whole picture, four floats a pixel, row after row: pixel (x, y) starts at (y * w
    // + x) * 4 and its alpha is 3 further on. The target stays alive until TearDown.
    std::vector<float> Render(int w, int h, bool halfFloat, const std::function<void()>& draw) {
        Texture2D* target = Keep(MakeTarget(device, w, h, halfFloat));
        EXPECT_TRUE(fbo->Bind(target));
        draw();
        fbo->Unbind(true);
        return ReadFloats(*fbo, target);
    }

    GLPainter* painter = nullptr;
    // Each entry is owed exactly one Release, which TearDown pays.
    std::vector<Texture2D*> textures;
};

void ExpectNear(const Rgba& actual, const Rgba& expected, float tolerance, const std::string& what) {
    // The tolerance is absolute and a mismatch does not stop the loop, so one run reports every
    // channel that is off.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " channel " << i;
    }
}

GLint CurrentProgram() {
    // Starts at -1 so that a query which writes nothing is not mistaken for 0, the value for no
    // program in use.
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

}  // namespace

TEST_F(PainterTest, GetProgramLooksUpOnlyWithoutSourcesAndAddProgramKeepsTheFirst) {
    LogCapture log;
    EXPECT_EQ(painter->GetProgram("never_built", nullptr, nullptr, nullptr, nullptr), 0u);
    // Nothing was cached: a later registration under the name is accepted without complaint.
    const unsigned built = painter->GetProgram("own_program", "vsrc_tex", ShaderSources::Find("vsrc_tex"),
                                               "fsrc_tex", ShaderSources::Find("fsrc_tex"));
    ASSERT_NE(built, 0u);
    painter->AddProgram("never_built", built);
    EXPECT_FALSE(log.Contains("Already has the special tex"));
    EXPECT_EQ(painter->GetProgram("never_built", nullptr, nullptr, nullptr, nullptr), built);

    // A second, different program is needed here: offering the first one again could not show
    // which of the two was kept.
    const unsigned other = painter->GetProgram("other", "vsrc_tex", ShaderSources::Find("vsrc_tex"),
                                               "fsrc_pure_color", ShaderSources::Find("fsrc_pure_color"));
    painter->AddProgram("never_built", other);
    EXPECT_TRUE(log.Contains("Already has the special tex: never_built"));
    EXPECT_EQ(painter->GetProgram("never_built", nullptr, nullptr, nullptr, nullptr), built);
    painter->AddProgram("zero", 0);
    EXPECT_TRUE(log.Contains("Wrong program"));
}

TEST_F(PainterTest, AFailedLinkIsCachedAsNoProgram) {
    LogCapture log;
    // The shader uses an undeclared name, so it cannot compile. The second call below passes
    // working sources under another fragment shader name but the same program name, and still gets
    // 0: the failure belongs to the program name, and a corrected shader needs a new one.
    const char* broken = "#version 330\nout vec4 out_color;\nvoid main() { out_color = undefined_name; }\n";
    EXPECT_EQ(painter->GetProgram("broken", "vsrc_tex", ShaderSources::Find("vsrc_tex"), "fsrc_broken_test",
                                  broken),
              0u);
    EXPECT_EQ(painter->GetProgram("broken", "vsrc_tex", ShaderSources::Find("vsrc_tex"), "fsrc_tex",
                                  ShaderSources::Find("fsrc_tex")),
              0u);
}

// A painter makes its shaders, buffers and programs in its own context: one going does not take the
// other's with it.
TEST(PainterShareGroup, EachPainterDrawsWithItsOwnObjectsAfterTheOtherHasGone) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    EglGLDevice first(&global), second(&global);
    ASSERT_TRUE(first.isValid() && second.isValid());
    unsigned firstProgram = 0;
    {
        GLEnvironment env(&first);
        firstProgram =
            first.GetPainter()->GetProgram("pure", "vsrc_tex", ShaderSources::Find("vsrc_tex"),
                                           "fsrc_pure_color", ShaderSources::Find("fsrc_pure_color"));
        ASSERT_NE(firstProgram, 0u);
    }
    {
        GLEnvironment env(&second);
        // The second painter has to exist before the first is released; made afterwards, it would
        // prove nothing about surviving the other's end.
        ASSERT_NE(second.GetPainter(), nullptr);
    }
    {
        GLEnvironment env(&first);
        first.ReleasePainter();
    }
    GLEnvironment env(&second);
    GLPainter* painter = second.GetPainter();
    auto fbo = std::make_unique<FrameBufferObject>();
    Texture2D* target = MakeTarget(&second, 4, 4, true);
    ASSERT_TRUE(fbo->Bind(target));
    // These channel values are exact in half float, so the tolerance only has to absorb the
    // drawing itself.
    painter->RenderPureColor(ColorRGBA{0.25f, 0.5f, 0.75f, 1.0f});
    fbo->Unbind(true);
    const std::vector<float> pixels = ReadFloats(*fbo, target);
    EXPECT_NEAR(pixels[0], 0.25f, 1e-3f);
    EXPECT_NEAR(pixels[1], 0.5f, 1e-3f);
    EXPECT_NEAR(pixels[2], 0.75f, 1e-3f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    target->Release();
    // The frame buffer is destroyed while the second device's environment is still in scope, and
    // before the painter goes.
    fbo.reset();
    second.ReleasePainter();
}

// Screens start together: each render thread makes its painter and links its first programs at the
// same moment as the others, on contexts of one share group. Rounds of fresh devices repeat the start.
TEST(PainterShareGroup, ManyContextsStartingAtOnceLinkTheirProgramsWithoutFault) {
    constexpr int kContexts = 8;
    constexpr int kRounds = 12;
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<EglGLDevice>> devices;
        for (int i = 0; i < kContexts; ++i) {
            devices.push_back(std::make_unique<EglGLDevice>(&global));
            ASSERT_TRUE(devices.back()->isValid());
        }
        // A latch cannot be reset, so each round makes a new one. Its count must equal the number
        // of threads, or those that arrive would wait for ever.
        std::latch start(kContexts);
        // Each thread writes only its own element and the results are read after the joins, so no
        // lock is needed.
        std::vector<int> linked(kContexts, 0);
        std::vector<GLenum> errors(kContexts, GL_NO_ERROR);
        std::vector<std::thread> threads;
        for (int i = 0; i < kContexts; ++i) {
            // The index is captured by value because the loop goes on changing it; the rest is
            // captured by reference and outlives the threads, which are joined within the round.
            threads.emplace_back([&, i] {
                GLEnvironment env(devices[i].get());
                // Waiting after the environment is set up and before GetPainter makes the
                // painters' construction and first links overlap.
                start.arrive_and_wait();
                GLPainter* painter = devices[i]->GetPainter();
                for (int filter = GLPainter::kFilterNearest; filter <= GLPainter::kFilterCatmullRom; ++filter)
                    linked[i] += painter->GetScaleProgram(filter) != 0;
                linked[i] += painter->GetProgram("blend", "vsrc_tex", ShaderSources::Find("vsrc_tex"),
                                                 "fsrc_blend", ShaderSources::Find("fsrc_blend")) != 0;
                // GL errors are kept per context, so each thread must read its own before it
                // leaves.
                errors[i] = glGetError();
                devices[i]->ReleasePainter();
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (int i = 0; i < kContexts; ++i) {
            // Nine is one for each filter in the loop, which makes eight, plus one for the blend
            // program. Changing the filter range changes this number.
            EXPECT_EQ(linked[i], 9) << "round " << round << " context " << i;
            EXPECT_EQ(errors[i], static_cast<GLenum>(GL_NO_ERROR)) << "round " << round << " context " << i;
        }
    }
}

TEST_F(PainterTest, PurgeFrameBuffersDestroysOnlyMarkedOnes) {
    auto kept = std::make_unique<FrameBufferObject>();
    auto doomed = std::make_unique<FrameBufferObject>();
    // Taken before the move empties the unique_ptr. It only tells the painter which buffer is
    // meant, and must not be followed after the purge.
    FrameBufferObject* doomedPointer = doomed.get();
    painter->AddReleasableFrameBuffer(std::move(kept), false);
    painter->AddReleasableFrameBuffer(std::move(doomed), false);
    painter->MarkFrameBufferRelease(doomedPointer, true);
    painter->PurgeFrameBuffers();
    EXPECT_EQ(painter->ReleasableFrameBufferCount(), 1u);
}

TEST_F(PainterTest, BlendFollowsTheModeTable) {
    const Rgba base{0.2f, 0.6f, 0.8f, 0.6f};
    const Rgba clearBlend{0.9f, 0.1f, 0.4f, 0.0f};
    // The sweep includes -1 and 24, which the checks further down show to act like mode 0. A layer
    // with alpha 0 must leave the base as it is in every one of these modes.
    for (int mode = -1; mode <= 24; ++mode) {
        ExpectNear(BlendPixel(base, clearBlend, mode, 0.7), base, 1.5f / 255,
                   "alpha-0 layer, mode " + std::to_string(mode));
    }
    ExpectNear(BlendPixel({0.4f, 0.5f, 0.6f, 0.0f}, {0.1f, 0.2f, 0.3f, 0.0f}, 0, 1.0),
               {0.4f, 0.5f, 0.6f, 0.0f}, 1.5f / 255, "both alphas 0");
    const Rgba half{0.2f, 0.4f, 0.6f, 0.5f};
    // Over a fully transparent base the layer's colour comes through unmixed: none of the base's
    // 0.9 may leak in.
    ExpectNear(BlendPixel({0.9f, 0.9f, 0.9f, 0.0f}, half, 0, 1.0), {0.2f, 0.4f, 0.6f, 0.5f}, 1.5f / 255,
               "over transparent, opacity 1");
    // Opacity scales the layer's alpha: 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(BlendPixel({0.9f, 0.9f, 0.9f, 0.0f}, half, 0, 0.5)[3], 0.25f, 1.5f / 255);
    // The colour is 1 * 0.5 = 0.5, while the alpha stays the base's 0.5 although the layer is
    // opaque.
    ExpectNear(BlendPixel({1, 1, 1, 0.5f}, {0.5f, 0.5f, 0.5f, 1}, 2, 1.0), {0.5f, 0.5f, 0.5f, 0.5f},
               1.5f / 255, "multiply");
    // The greys reach both sides of the middle: 0.2 lies below it, 0.8 above, and 0.5 is stored as
    // 128 / 255, just above. Both renders start from the same bytes, so rounding cancels out and
    // the tolerance can be tight.
    for (float grey : {0.2f, 0.5f, 0.8f}) {
        const Rgba b{grey, grey, grey, 1}, s{0.3f, 0.7f, 0.5f, 0.8f};
        ExpectNear(BlendPixel(b, s, 9, 0.9), BlendPixel(b, s, 11, 0.9), 1e-4f, "overlay = hard light");
    }
    // White on white adds up to 1 + 1 = 2, a value that a target limited to 1 could not show.
    ExpectNear(BlendPixel({1, 1, 1, 1}, {1, 1, 1, 1}, 15, 1.0), {2, 2, 2, 1}, 1e-3f,
               "hard mix on half float");
    const Rgba b{0.3f, 0.5f, 0.7f, 0.6f}, s{0.6f, 0.2f, 0.9f, 0.5f};
    ExpectNear(BlendPixel(b, s, 23, 0.2), BlendPixel(b, s, 23, 1.0), 1e-4f, "simple add ignores opacity");
    ExpectNear(BlendPixel(b, s, 24, 0.8), BlendPixel(b, s, 0, 0.8), 1e-4f, "mode 24");
    ExpectNear(BlendPixel(b, s, -1, 0.8), BlendPixel(b, s, 0, 0.8), 1e-4f, "mode -1");
    // Without a base, the layer is drawn in mode 0 at opacity 1 whatever the caller asked for.
    ExpectNear(BlendPixel({-1, 0, 0, 0}, {0.6f, 0.2f, 0.9f, 1.0f}, 2, 0.3), {0.6f, 0.2f, 0.9f, 1.0f},
               1.5f / 255, "no base");
    // The two calls differ in mode and opacity and must still match, since neither counts without
    // a base.
    ExpectNear(BlendPixel({-1, 0, 0, 0}, s, 2, 0.3), BlendPixel({-1, 0, 0, 0}, s, 0, 1.0), 1e-4f,
               "no base, mode");
    EXPECT_EQ(CurrentProgram(), 0);
}

TEST_F(PainterTest, BlendDivisionsByZeroGiveTheModesLimits) {
    struct Case {
        int mode;
        Rgba base, blend, expected;
    };
    // Each row makes a divisor zero in at least one term of its mode. Dodge, base / (1 - blend),
    // meets 0 / 0 for black under white and must give 0, but 0.5 / 0 must give 1. In mode 12 a
    // black base under white takes the burn term, 1 - (1 - 0) / (2 * 1) = 0.5.
    const Case cases[] = {
        {3, {1, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}},           // white under colour burn stays white
        {3, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},  // burnt to black
        {7, {0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}},           // dodge of black stays black
        {7, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {12, {0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},
        {12, {0.8f, 0.8f, 0.8f, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {12, {0, 0, 0, 1}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}},  // dark base: the burn term, 0 / 0 unused
        {19, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}},
        {19, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const Rgba out = BlendPixel(c.base, c.blend, c.mode, 1.0);
        // A NaN would fail the comparison below as well; this check names the cause.
        for (float v : out) EXPECT_TRUE(std::isfinite(v)) << "mode " << c.mode;
        ExpectNear(out, c.expected, 1.5f / 255, "zero divisor, mode " + std::to_string(c.mode));
    }
}

TEST_F(PainterTest, HalfFloatBlendRoundTripKeepsColours) {
    const Rgba base{2.5f, 0.5f, 0.125f, 1.0f};
    Texture2D* b = Solid(base);
    // With alpha 0 the layer adds nothing, so any change to the base comes from the blend's own
    // arithmetic.
    Texture2D* s = Solid({0.3f, 0.3f, 0.3f, 0.0f});
    for (int mode : {0, 2, 9}) {
        const Rgba out = RenderPixel([&] { painter->Blend(b, s, mode, ValueKey(1.0)); });
        // Half-float steps grow with the value, so the tolerance does too: 2.5e-3 for the channel
        // at 2.5, 1e-3 for those at or below 1.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], base[i], 1e-3f * std::max(1.0f, base[i])) << mode;
    }
    // Normal mode with an opaque layer gives the layer back through the same round trip.
    Texture2D* layer = Solid({0.75f, 3.0f, 0.25f, 1.0f});
    const Rgba out = RenderPixel([&] { painter->Blend(b, layer, 0, ValueKey(1.0)); });
    ExpectNear(out, {0.75f, 3.0f, 0.25f, 1.0f}, 3e-3f, "opaque layer in HDR");
}

TEST_F(PainterTest, MaskBlendCutsTheBaseAlpha) {
    Texture2D* base = Solid8({0.2f, 0.4f, 0.6f, 0.8f});
    // The mask is black, yet the base's colour must survive: only the mask's alpha counts.
    // Reversed, the alpha is 0.8 * (1 - 0.25) = 0.6; plain, it is 0.8 * 0.25 = 0.2.
    Texture2D* mask = Solid8({0.0f, 0.0f, 0.0f, 0.25f});
    const Rgba reversed =
        RenderPixel([&] { painter->BlendMaskEx(base->GetTextureId(0), mask->GetTextureId(0), true); });
    ExpectNear(reversed, {0.2f, 0.4f, 0.6f, 0.6f}, 1.5f / 255, "reverse");
    const Rgba plain = RenderPixel([&] { painter->BlendMask(base->GetTextureId(0), mask->GetTextureId(0)); });
    ExpectNear(plain, {0.2f, 0.4f, 0.6f, 0.2f}, 1.5f / 255, "plain");
}

TEST_F(PainterTest, PureColourAndTransparentTexture) {
    ExpectNear(RenderPixel([&] {
                   painter->RenderPureColor({0.1f, 0.2f, 0.3f, 0.4f});
               }),
               {0.1f, 0.2f, 0.3f, 0.4f}, 1e-3f, "pure colour");
    Texture2D* t = Solid8({0.2f, 0.4f, 0.6f, 0.8f});
    // Only the alpha is scaled, 0.8 * 0.5 = 0.4; the colour is not multiplied along with it.
    ExpectNear(RenderPixel([&] { painter->RenderTransparent(t->GetTextureId(0), 0.5f); }),
               {0.2f, 0.4f, 0.6f, 0.4f}, 1.5f / 255, "transparent");
    EXPECT_EQ(CurrentProgram(), 0);
}

TEST_F(PainterTest, PointWithoutAntialiasIsAHardDisc) {
    const unsigned program =
        painter->GetProgram("test_point", "vsrc_transform", ShaderSources::Find("vsrc_transform"),
                            "fsrc_point", ShaderSources::Find("fsrc_point"));
    ASSERT_NE(program, 0u);
    const int n = 32;
    const std::vector<float> pixels = Render(n, n, true, [&] {
        // glUniform calls write to the program in use, so it must be selected before the matrices
        // are set. A matrix uniform left unset is all zeros and would collapse the quad.
        glUseProgram(program);
        const Mat4 identity;
        for (const char* m : {"projection", "view", "model"}) {
            glUniformMatrix4fv(glGetUniformLocation(program, m), 1, GL_FALSE, identity.data());
        }
        glUniform3f(glGetUniformLocation(program, "color"), 1, 0, 0);
        glUniform1f(glGetUniformLocation(program, "antialias"), 0.0f);
        paintertest::DrawQuadWith(painter->GetQuadVao());
        glUseProgram(0);
    });
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Distance from the pixel's centre to the middle of the quad. No centre falls on the
            // edge: in steps of 1/64 both offsets are odd, and two odd squares never add up to 32
            // * 32 = 1024. The exact comparison therefore has no doubtful pixel.
            const double d = std::hypot((x + 0.5) / n - 0.5, (y + 0.5) / n - 0.5);
            EXPECT_EQ(pixels[(y * n + x) * 4 + 3], d < 0.5 ? 1.0f : 0.0f) << x << "," << y;
        }
    }
}

TEST_F(PainterTest, RenderPointDrawsADiscOfTheRadius) {
    const int n = 32;
    const std::vector<float> pixels = Render(n, n, true, [&] {
        painter->RenderPoint(P(0.5, 0.5), ValueKey(8), {0, 1, 0, 1}, P(n, n));
    });
    auto alpha = [&](int x, int y) { return pixels[(y * n + x) * 4 + 3]; };
    // The disc's centre is at 16.0, the corner of this pixel, whose own centre is half a pixel off
    // each way.
    EXPECT_NEAR(alpha(16, 16), 1.0f, 1e-3f);
    EXPECT_NEAR(alpha(16, 21), 1.0f, 1e-3f);  // 5.5 pixels out: inside
    EXPECT_EQ(alpha(16, 26), 0.0f);           // 10.5 pixels out: outside
    EXPECT_EQ(alpha(0, 0), 0.0f);
    // RenderPoint must leave neither its program in use nor blending enabled, or the next draw
    // would inherit them.
    EXPECT_EQ(CurrentProgram(), 0);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
}

TEST(PainterPlacement, LinesKeepOrGrowTheirWidth) {
    const PairF canvas = P(64, 32);
    GLPainter::Placement horizontal = GLPainter::LinePlacement(P(0.2, 0.5), P(0.8, 0.5), 3, 0, canvas);
    EXPECT_TRUE(horizontal.axisAligned);
    EXPECT_DOUBLE_EQ(horizontal.pixelHeight, 3);
    EXPECT_DOUBLE_EQ(horizontal.antialias, 0);
    EXPECT_NEAR(horizontal.pixelWidth, 0.6 * 64, 1e-9);
    // Runs from the larger y to the smaller, so the axis test must not depend on direction.
    GLPainter::Placement vertical = GLPainter::LinePlacement(P(0.5, 0.9), P(0.5, 0.1), 3, 0, canvas);
    EXPECT_TRUE(vertical.axisAligned);
    EXPECT_DOUBLE_EQ(vertical.pixelHeight, 3);
    // A slanted line asked for with no antialiasing gets 1, and its width grows from 3 to 4. The
    // soft case below keeps the caller's 0.5 and grows by the same one pixel.
    GLPainter::Placement diagonal = GLPainter::LinePlacement(P(0.1, 0.1), P(0.6, 0.9), 3, 0, canvas);
    EXPECT_FALSE(diagonal.axisAligned);
    EXPECT_DOUBLE_EQ(diagonal.pixelHeight, 4);
    EXPECT_DOUBLE_EQ(diagonal.antialias, 1);
    GLPainter::Placement soft = GLPainter::LinePlacement(P(0.1, 0.1), P(0.6, 0.9), 3, 0.5, canvas);
    EXPECT_DOUBLE_EQ(soft.pixelHeight, 4);
    EXPECT_DOUBLE_EQ(soft.antialias, 0.5);
    // The angle is measured on the canvas, not on the unit square: 45 degrees on screen.
    GLPainter::Placement screen45 = GLPainter::LinePlacement(P(0.25, 0.0), P(0.75, 1.0), 1, 0, canvas);
    // The line spans 0.5 * 64 = 32 pixels across and 1.0 * 32 = 32 up, hence 45 degrees; on the
    // unit square it would be about 63.
    EXPECT_NEAR(screen45.angle, kPi / 4, 1e-9);

    GLPainter::Placement dotted = GLPainter::DotLinePlacement(P(0.2, 0.5), P(0.8, 0.5), canvas);
    EXPECT_DOUBLE_EQ(dotted.pixelHeight, 1);
    EXPECT_DOUBLE_EQ(dotted.antialias, 0);
    GLPainter::Placement dottedDiagonal = GLPainter::DotLinePlacement(P(0.1, 0.1), P(0.6, 0.9), canvas);
    EXPECT_DOUBLE_EQ(dottedDiagonal.pixelHeight, 2);
    EXPECT_DOUBLE_EQ(dottedDiagonal.antialias, 0.5);
}

TEST_F(PainterTest, AxisAlignedLinesCoverTheirWidthExactly) {
    const int n = 32;
    const std::vector<float> line = Render(n, n, true, [&] {
        painter->RenderLine(P(0.25, 0.5), P(0.75, 0.5), ValueKey(2), ValueKey(0), {1, 1, 1, 1}, P(n, n));
    });
    for (int y = 12; y < 20; ++y) {
        EXPECT_NEAR(line[(y * n + 16) * 4 + 3], (y == 15 || y == 16) ? 1.0f : 0.0f, 1e-3f) << y;
    }
    EXPECT_EQ(line[(16 * n + 4) * 4 + 3], 0.0f);  // before the start
    // The line starts at x = 0.25 * 32 = 8, so pixel 9 is inside and pixel 4 is not.
    EXPECT_NEAR(line[(16 * n + 9) * 4 + 3], 1.0f, 1e-3f);

    // A dashed line one pixel thick on the middle of a pixel row: 2 on, 2 off.
    const std::vector<float> dashes = Render(n, n, true, [&] {
        painter->RenderDotLine(P(0.0, 16.5 / n), P(1.0, 16.5 / n), {1, 0, 0, 1}, {0, 0, 1, 1}, ValueKey(2),
                               ValueKey(2), P(n, n));
    });
    for (int x = 0; x < n; ++x) {
        const float* px = &dashes[(16 * n + x) * 4];
        // The pattern repeats every 2 + 2 = 4 pixels from x = 0: pixels 0 and 1 take the first
        // colour, 2 and 3 the second.
        const bool base = (x % 4) < 2;
        EXPECT_NEAR(px[0], base ? 1.0f : 0.0f, 1e-3f) << x;
        EXPECT_NEAR(px[2], base ? 0.0f : 1.0f, 1e-3f) << x;
        EXPECT_EQ(dashes[(15 * n + x) * 4 + 3], 0.0f);
        EXPECT_EQ(dashes[(17 * n + x) * 4 + 3], 0.0f);
    }
}

TEST_F(PainterTest, ArcAndTwoColourRectangleDraw) {
    const int n = 32;
    const std::vector<float> arc = Render(n, n, true, [&] {
        // The arc's centre, 16.5, is the centre of pixel 16, so a radius of 10 runs through the
        // centre of pixel 26.
        painter->RenderArc(P(0.5, 0.5), ValueKey(n), ValueKey(n), P(16.5, 16.5), ValueKey(10), ValueKey(0),
                           {1, 1, 0, 1}, P(n, n));
    });
    EXPECT_NEAR(arc[(16 * n + 26) * 4 + 3], 1.0f, 1e-3f);  // on the ring: 10 pixels from the centre
    EXPECT_EQ(arc[(16 * n + 29) * 4 + 3], 0.0f);           // 3 pixels off it
    EXPECT_EQ(arc[(16 * n + 16) * 4 + 3], 0.0f);           // the middle stays empty
    const std::vector<float> rect = Render(n, n, true, [&] {
        // The 20-pixel square around the middle of the canvas spans 6 to 26, so both probes lie
        // inside it on opposite sides of the diagonal, while pixel (1, 1) is outside.
        painter->RenderRectColorSeparation(P(0.5, 0.5), ValueKey(20), ValueKey(20), ValueKey(0), ValueKey(0),
                                           {1, 0, 0, 1}, {0, 0, 1, 1}, P(n, n));
    });
    const float* lowerRight = &rect[(8 * n + 23) * 4];  // x - y > 0: the second colour
    const float* upperLeft = &rect[(23 * n + 8) * 4];
    EXPECT_NEAR(lowerRight[2], 1.0f, 1e-3f);
    EXPECT_NEAR(upperLeft[0], 1.0f, 1e-3f);
    EXPECT_EQ(rect[(1 * n + 1) * 4 + 3], 0.0f);
}

TEST_F(PainterTest, RenderTransform2TurnsAndMirrors) {
    // A 4 x 2 picture whose texels are all different.
    const int w = 4, h = 2;
    std::vector<uint8_t> pixels;
    // Red runs 10, 30, 50 up to 150, so one channel is enough to tell where each texel went.
    for (int i = 0; i < w * h; ++i)
        pixels.insert(pixels.end(), {static_cast<uint8_t>(10 + i * 20), 0, 0, 255});
    Texture2D* t = Keep(MakeRgba8(device, w, h, pixels));
    auto draw = [&](int tw, int th, bool fx, bool fy, int rotation) {
        Texture2D* target = Keep(MakeTarget(device, tw, th, false));
        EXPECT_TRUE(fbo->Bind(target));
        EXPECT_TRUE(painter->render_transform2(t, fx, fy, rotation));
        fbo->Unbind(true);
        return ReadBytes(*fbo, target);
    };
    auto src = [&](int x, int y) { return pixels[(y * w + x) * 4]; };
    const std::vector<uint8_t> same = draw(w, h, false, false, 0);
    const std::vector<uint8_t> mirrorX = draw(w, h, true, false, 0);
    const std::vector<uint8_t> mirrorY = draw(w, h, false, true, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(same[(y * w + x) * 4], src(x, y));
            EXPECT_EQ(mirrorX[(y * w + x) * 4], src(w - 1 - x, y));
            EXPECT_EQ(mirrorY[(y * w + x) * 4], src(x, h - 1 - y));
        }
    }
    // A quarter turn wants the turned target: the texel (x, y) lands at (y, w - 1 - x).
    const std::vector<uint8_t> turned = draw(h, w, false, false, 90);
    for (int y = 0; y < h; ++y) {
        // The turned target is 2 wide and 4 high, so its row length is h. Texel (0, 0) lands at
        // (0, 3), whose red is byte (3 * 2 + 0) * 4 = 24.
        for (int x = 0; x < w; ++x) EXPECT_EQ(turned[((w - 1 - x) * h + y) * 4], src(x, y)) << x << "," << y;
    }
    LogCapture log;
    // 45 degrees is refused with a log entry and an exception, not with a false return.
    EXPECT_THROW(painter->render_transform2(t, false, false, 45), std::runtime_error);
    EXPECT_TRUE(log.Contains("render_transform2: invalid params"));
}

TEST(PainterTextureMatrix, FilterChoiceFollowsTheRatio) {
    const CanvasInfo canvas(100, 100, ValueKey(1.0));
    struct Case {
        const char* what;
        double scale;
        double angle;
        bool smooth;
        int filter;
    };
    // A 100 x 100 texture; the scale is the part of the canvas it covers.
    const Case cases[] = {
        {"smooth off", 0.25, 0, false, GLPainter::kFilterNearest},
        {"exact size", 1.0, 0, true, GLPainter::kFilterNearest},
        {"exact size, turned a quarter", 1.0, 90, true, GLPainter::kFilterNearest},
        {"exact size, turned 30 degrees", 1.0, 30, true, GLPainter::kFilterBiLinear},
        {"0.25", 0.25, 0, true, GLPainter::kFilterLinearEx},
        {"0.4", 0.4, 0, true, GLPainter::kFilterTriangular},
        {"1.5", 1.5, 0, true, GLPainter::kFilterBiLinear},
        {"3", 3.0, 0, true, GLPainter::kFilterBSpline},
    };
    for (const Case& c : cases) {
        const auto choice = GLPainter::ChooseTextureMatrixFilter(100, 100, P(c.scale, c.scale),
                                                                 ValueKey(c.angle), canvas, c.smooth);
        EXPECT_EQ(choice.filter, c.filter) << c.what;
        // Texture and canvas are both 100 pixels wide, so the ratio equals the scale: 0.25 * 100 /
        // 100 = 0.25.
        EXPECT_NEAR(choice.ratio, c.scale, 1e-6) << c.what;
    }
    // Shrinking one side and enlarging the other takes the smaller ratio; shrinking both the larger.
    EXPECT_NEAR(GLPainter::ChooseTextureMatrixFilter(100, 100, P(0.5, 2.0), ValueKey(0), canvas, true).ratio,
                0.5, 1e-6);
    EXPECT_NEAR(GLPainter::ChooseTextureMatrixFilter(100, 100, P(0.2, 0.5), ValueKey(0), canvas, true).ratio,
                0.5, 1e-6);
}

TEST_F(PainterTest, RenderTextureMatrixCopiesAtExactSizeAndRefusesAnEmptyCanvas) {
    const int n = 8;
    std::vector<uint8_t> pixels(n * n * 4);
    // 251 is prime, so no two texels share a red value, and a shift by even one texel shows up.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 37 + 11) % 251);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    Texture2D* t = Keep(MakeRgba8(device, n, n, pixels));
    Texture2D* target = Keep(MakeTarget(device, n, n, false));
    ASSERT_TRUE(fbo->Bind(target));
    EXPECT_TRUE(painter->RenderTextureMatrix(t, P(0.5, 0.5), P(1, 1), ValueKey(0),
                                             CanvasInfo(n, n, ValueKey(1)), ValueKey(1), true));
    fbo->Unbind(true);
    const std::vector<uint8_t> out = ReadBytes(*fbo, target);
    // Smoothing is on, yet the copy must match byte for byte: at ratio 1 without rotation the
    // nearest filter is chosen, as the filter table above expects.
    EXPECT_EQ(out, pixels);
    if (out != pixels) paintertest::SaveImages("texture_matrix_exact", n, n, out, pixels);
    EXPECT_EQ(CurrentProgram(), 0);
    // A canvas of zero width and a null texture are both answered with false, not an exception.
    EXPECT_FALSE(painter->RenderTextureMatrix(t, P(0.5, 0.5), P(1, 1), ValueKey(0),
                                              CanvasInfo(0, n, ValueKey(1)), ValueKey(1), true));
    EXPECT_FALSE(painter->RenderTextureMatrix(nullptr, P(0.5, 0.5), P(1, 1), ValueKey(0),
                                              CanvasInfo(n, n, ValueKey(1)), ValueKey(1), true));
}
