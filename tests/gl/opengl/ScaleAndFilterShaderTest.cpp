/*
 * Renders the scale, LUT, sharpen and denoise shaders into small half-float targets and compares
 * the pixels with values worked out on the CPU. A test builds a source texture, gets a program
 * from the painter, and lets Draw bind a target, run a setup callback, draw the quad and read the
 * result back. Scale wraps Draw with the uniforms shared by the scale programs. Sources and
 * targets are registered with Keep, which the fixture uses to release them. Inputs are chosen so
 * that the right answer can be derived by hand.
 */
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "PainterTestSupport.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/foundation/utils/Mat4.h"

using paintertest::MakeHalfFloat;
using paintertest::MakeRgba8;
using paintertest::MakeTarget;
using paintertest::ReadFloats;

namespace {

class ShaderRenderTest : public CurrentDeviceTest {
protected:
    ShaderRenderTest() : CurrentDeviceTest("ShaderRenderTest") {}
    void SetUp() override {
        CurrentDeviceTest::SetUp();
        painter = device->GetPainter();
        // A failure here makes GoogleTest skip the test body, so the tests can use the painter
        // without checking it.
        ASSERT_NE(painter, nullptr);
    }
    void TearDown() override {
        // Textures go back while the device is still set up, before the base fixture tears down.
        for (Texture2D* t : textures) t->Release();
        CurrentDeviceTest::TearDown();
    }
    // Hands the release of the texture to TearDown and returns the same pointer, so a creation
    // call can be wrapped in place.
    Texture2D* Keep(Texture2D* t) {
        textures.push_back(t);
        return t;
    }
    // Random values k / 64, exact in half floats.
    std::vector<float> RandomPixels(int w, int h, unsigned seed) {
        // A fixed seed repeats the same picture on each run, so a failing pixel can be looked at
        // again.
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> level(0, 64);
        std::vector<float> pixels(static_cast<size_t>(w) * h * 4);
        for (float& v : pixels) v = level(random) / 64.0f;
        return pixels;
    }
    // Draws the quad with `program` into a new half-float target; `setup` sets uniforms and textures.
    std::vector<float> Draw(unsigned program, int w, int h, const std::function<void()>& setup) {
        // Not an ASSERT, because those return without a value and cannot be used in a function
        // that returns the pixels.
        EXPECT_NE(program, 0u);
        Texture2D* target = Keep(MakeTarget(device, w, h, true));
        EXPECT_TRUE(fbo->Bind(target));
        glUseProgram(program);
        // Has to come after glUseProgram: glUniform calls act on the program in use.
        setup();
        paintertest::DrawQuadWith(painter->GetQuadVao());
        glUseProgram(0);
        fbo->Unbind(true);
        // Reading comes after the unbind because ReadFloats attaches the target to this same frame
        // buffer itself.
        return ReadFloats(*fbo, target);
    }
    // A scale program over `source` without a placement matrix unless the setup adds one.
    std::vector<float> Scale(int filter, Texture2D* source, int w, int h, float texRes, float ratio,
                             const std::function<void(unsigned)>& extra = nullptr) {
        const unsigned program = painter->GetScaleProgram(filter);
        return Draw(program, w, h, [&] {
            // One texRes serves both axes, so the source must be square.
            glUniform2f(glGetUniformLocation(program, "iTexRes"), texRes, texRes);
            glUniform1f(glGetUniformLocation(program, "iRatio"), ratio);
            glUniform1i(glGetUniformLocation(program, "TexSrc"), 0);
            // Uniforms stay with the cached program: every draw sets the ones it relies on.
            glUniform1i(glGetUniformLocation(program, "iUseMatrix"), 0);
            glUniform1i(glGetUniformLocation(program, "iSmoothBorder"), 0);
            glUniform1f(glGetUniformLocation(program, "iExtraAlpha"), 1.0f);
            // Runs after the defaults, so a test can override them, as the border test does with
            // iUseMatrix.
            if (extra) extra(program);
            glActiveTexture(GL_TEXTURE0);
            source->BindPlane(0, GL_TEXTURE_2D);
            // With nearest filtering the sampler returns single texels, so any blending in the
            // result is the shader's own work. The filters belong to the texture object and must
            // be set after it is bound.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        });
    }
    // Pairs the fragment source with the plain texture vertex shader. A program that could not be
    // built shows up as 0 in Draw.
    unsigned Program(const char* name, const char* fragment) {
        return painter->GetProgram(name, "vsrc_tex", ShaderSources::Find("vsrc_tex"), fragment,
                                   ShaderSources::Find(fragment));
    }

    GLPainter* painter = nullptr;
    std::vector<Texture2D*> textures;
};

// Row 0 is the bottom row. For w = 8, pixel (3, 2) and channel 1 the index is (2 * 8 + 3) * 4 + 1
// = 77.
float At(const std::vector<float>& pixels, int w, int x, int y, int channel) {
    return pixels[(static_cast<size_t>(y) * w + x) * 4 + channel];
}

}  // namespace

TEST_F(ShaderRenderTest, BicubicWeightsAtTexelAlignedPositions) {
    const int n = 16;
    const std::vector<float> src = RandomPixels(n, n, 7);
    Texture2D* t = Keep(MakeHalfFloat(device, n, n, src));
    // An 8 x 8 target over a 16 x 16 source puts every pixel on a texel corner: P = (2i + 1, 2j + 1).
    const std::vector<float> catmull = Scale(GLPainter::kFilterCatmullRom, t, 8, 8, n, 0.5f);
    const std::vector<float> bspline = Scale(GLPainter::kFilterBSpline, t, 8, 8, n, 0.5f);
    // For i = 7 the centre is texel 15 and its right neighbour would be 16, which is clamped back
    // to 15.
    auto texel = [&](int x, int y, int c) {
        x = std::clamp(x, 0, n - 1);  // the edge texel stands for fetches beyond the source
        y = std::clamp(y, 0, n - 1);
        return src[(static_cast<size_t>(y) * n + x) * 4 + c];
    };
    // The cubic B-spline weights at distances 1, 0 and 1. They add up to 1; in two dimensions the
    // centre counts 4/9 and each corner 1/36.
    const double w[] = {1.0 / 6, 2.0 / 3, 1.0 / 6};
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            for (int c = 0; c < 4; ++c) {
                // At a whole texel position the Catmull-Rom weight is 1 for that texel and 0 for
                // its neighbours, so the source value comes back: target pixel (3, 2) shows texel
                // (7, 5).
                EXPECT_NEAR(At(catmull, 8, i, j, c), texel(2 * i + 1, 2 * j + 1, c), 1e-3) << i << "," << j;
                double expected = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx)
                        expected += w[dx + 1] * w[dy + 1] * texel(2 * i + 1 + dx, 2 * j + 1 + dy, c);
                }
                EXPECT_NEAR(At(bspline, 8, i, j, c), expected, 2e-3) << i << "," << j;
            }
        }
    }
}

TEST_F(ShaderRenderTest, BilinearClampsFetchesBeyondTheEdgeToTheEdgeTexel) {
    const int n = 8;
    const std::vector<float> src = RandomPixels(n, n, 11);
    Texture2D* t = Keep(MakeHalfFloat(device, n, n, src));
    // For pixel 7 the position is 7.5, so texel 7 and the fetch at 8 count one half each. Clamped,
    // both are the same texel and give its value; wrapping round or a black border would mix in
    // something else.
    const std::vector<float> out = Scale(GLPainter::kFilterBiLinear, t, n, n, n, 1.0f);
    // The last pixel sits half-way between the last texel and the one beyond it: only the edge counts.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(At(out, n, n - 1, n - 1, c), src[((n - 1) * n + n - 1) * 4 + c], 1e-3);
}

TEST_F(ShaderRenderTest, BoxAverageGridFollowsTheRatio) {
    const int n = 64;
    std::vector<float> src(n * n * 4, 0.0f);
    // Only the red channel of texel (32, 32) is set. Averaged over the grids it leaves 441 / 9 =
    // 49, 441 / 25 = 17.64 and 441 / 441 = 1, all far above the tolerance.
    src[(32 * n + 32) * 4] = 441.0f;  // an impulse that every grid divides evenly
    Texture2D* t = Keep(MakeHalfFloat(device, n, n, src));
    // What a ratio should lead to: grid is the number of samples along one side, step the distance
    // between them in texels.
    struct Case {
        float ratio;
        int grid;
        float step;
    };
    for (const Case& c : {Case{1.0f, 3, 1.0f}, Case{0.25f, 5, 1.0f}, Case{0.02f, 21, 2.5f}}) {
        const std::vector<float> out = Scale(GLPainter::kFilterLinearEx, t, n, n, n, c.ratio);
        const int half = c.grid / 2;
        int hits = 0;
        for (int x = 0; x < n; ++x) {
            const float v = At(out, n, x, 32, 0);
            if (v > 0.0f) {
                ++hits;
                EXPECT_NEAR(v, 441.0f / (c.grid * c.grid), 0.1f) << c.ratio;
            }
        }
        // Along row 32 each sample of the grid meets the impulse from one target pixel, so the
        // number of lit pixels equals the samples per side.
        EXPECT_EQ(hits, c.grid) << c.ratio;
        // The leftmost lit pixel gives the reach. For grid 21 and step 2.5 it is 32 - 10 * 2.5 =
        // 7, and pixel 6 must be black; for grid 3 the pair is 31 and 30.
        EXPECT_GT(At(out, n, 32 - static_cast<int>(half * c.step), 32, 0), 0.0f) << c.ratio;
        EXPECT_EQ(At(out, n, 32 - static_cast<int>(half * c.step) - 1, 32, 0), 0.0f) << c.ratio;
    }
}

TEST_F(ShaderRenderTest, HardBorderSamplesHalfATexelOutAndNotAWholeOne) {
    const int n = 4;
    // The source is opaque all over, so an alpha of 0 can only come from the border test in the
    // shader.
    std::vector<float> src(n * n * 4, 1.0f);
    Texture2D* t = Keep(MakeHalfFloat(device, n, n, src));
    // A 1 x 1 target: the matrix moves its single position to r.x = n (tx + 1) / 2.
    auto alphaAt = [&](float rx) {
        // The position formula solved for tx: with n = 4, rx = -0.5 gives -1.25 and rx = 4.01
        // gives 1.005.
        const float tx = 2.0f * rx / n - 1.0f;
        const std::vector<float> out =
            Scale(GLPainter::kFilterNearest, t, 1, 1, n, 1.0f, [&](unsigned program) {
                Mat4 m;
                m(0, 3) = tx;
                // No shift in y keeps that position at n / 2 = 2, well inside, so only x decides
                // the alpha.
                m(1, 3) = 0.0f;
                glUniform1i(glGetUniformLocation(program, "iUseMatrix"), 1);
                glUniformMatrix4fv(glGetUniformLocation(program, "iMatrix"), 1, GL_FALSE, m.data());
                glUniform1i(glGetUniformLocation(program, "iSmoothBorder"), 0);
            });
        // The target has a single pixel, and its fourth value is the alpha.
        return out[3];
    };
    EXPECT_EQ(alphaAt(-0.5f), 1.0f);
    EXPECT_EQ(alphaAt(-1.0f), 0.0f);
    // The two sides differ: on the left half a texel outside is still drawn, on the right 0.01
    // beyond n is already clear.
    EXPECT_EQ(alphaAt(n + 0.01f), 0.0f);
    EXPECT_EQ(alphaAt(n - 0.01f), 1.0f);
}

TEST_F(ShaderRenderTest, NearestAndLinearGiveTheSamePicture) {
    const std::vector<float> src = RandomPixels(16, 16, 3);
    Texture2D* t = Keep(MakeHalfFloat(device, 16, 16, src));
    // The odd target size puts samples off the texel centres, where real linear filtering would
    // differ from nearest. The comparison is exact, without a tolerance.
    EXPECT_EQ(Scale(GLPainter::kFilterNearest, t, 11, 13, 16, 0.7f),
              Scale(GLPainter::kFilterLinear, t, 11, 13, 16, 0.7f));
}

TEST_F(ShaderRenderTest, Lut2dMixesTheTwoTilesOfTheBlueLevel) {
    // N = 64: a 512 x 512 picture of 8 x 8 tiles, tile 31 red 0.2 and tile 32 red 0.8.
    const int side = 512;
    std::vector<uint8_t> lut(side * side * 4, 0);
    // Tiles run row by row, eight to a row: tile 31 starts at (448, 192) and tile 32 at (0, 256),
    // so the two levels do not touch in the picture.
    auto fillTile = [&](int index, uint8_t red) {
        const int x0 = (index % 8) * 64, y0 = (index / 8) * 64;
        for (int y = y0; y < y0 + 64; ++y) {
            for (int x = x0; x < x0 + 64; ++x) {
                lut[(y * side + x) * 4] = red;
                lut[(y * side + x) * 4 + 3] = 255;
            }
        }
    };
    fillTile(31, 51);
    fillTile(32, 204);
    Texture2D* lutTexture = Keep(MakeRgba8(device, side, side, lut));
    // Blue 0.5 lies at level 0.5 * 63 = 31.5, half-way between tiles 31 and 32.
    Texture2D* source = Keep(MakeHalfFloat(device, 2, 2, std::vector<float>(4 * 4, 0.5f)));
    const unsigned program = Program("3DLUT_SAMPLER2D", "fsrc_lut_2d");
    const std::vector<float> out = Draw(program, 2, 2, [&] {
        glUniform1f(glGetUniformLocation(program, "lut3dsize"), 64.0f);
        glUniform1i(glGetUniformLocation(program, "TexSrc"), 0);
        glUniform1i(glGetUniformLocation(program, "TexLut"), 1);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source->GetTextureId(0));
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, lutTexture->GetTextureId(0));
        // Makes unit 0 active again, so that later binds do not replace the LUT on unit 1.
        glActiveTexture(GL_TEXTURE0);
    });
    // Half of 51 / 255 = 0.2 plus half of 204 / 255 = 0.8 gives 0.5. Taking only one tile would
    // miss by 0.3.
    EXPECT_NEAR(out[0], 0.5f, 1.5f / 255);
    EXPECT_NEAR(out[3], 0.5f, 1e-3f);  // alpha is the source's
}

TEST_F(ShaderRenderTest, LutCubeStaysInsideTheUnitRange) {
    // A 2-point cube whose entries lie outside [0, 1].
    std::vector<float> cube;
    for (int i = 0; i < 8; ++i)
        cube.insert(cube.end(), {i % 2 ? 1.5f : -0.5f, i % 3 ? 2.0f : -1.0f, 0.5f, 1.0f});
    GLuint cubeTexture = 0;
    glGenTextures(1, &cubeTexture);
    glBindTexture(GL_TEXTURE_3D, cubeTexture);
    // The default minification filter expects mipmaps; with the single level uploaded here the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A float format keeps entries such as 1.5 and -0.5. A normalised one would clamp them at the
    // upload, and the test would prove nothing about the shader.
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA32F, 2, 2, 2, 0, GL_RGBA, GL_FLOAT, cube.data());
    glBindTexture(GL_TEXTURE_3D, 0);
    Texture2D* source = Keep(MakeHalfFloat(device, 8, 8, RandomPixels(8, 8, 5)));
    const unsigned program = Program("3DLUT_CUBE", "fsrc_lut_cube");
    const std::vector<float> out = Draw(program, 8, 8, [&] {
        glUniform1f(glGetUniformLocation(program, "lut3dsize"), 2.0f);
        glUniform1i(glGetUniformLocation(program, "TexSrc"), 0);
        glUniform1i(glGetUniformLocation(program, "TexLut"), 1);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source->GetTextureId(0));
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_3D, cubeTexture);
        glActiveTexture(GL_TEXTURE0);
    });
    // This texture is made with plain GL and is not in the list that TearDown releases. Draw has
    // already read the pixels back, so it can go now.
    glDeleteTextures(1, &cubeTexture);
    for (size_t i = 0; i < out.size(); ++i) {
        // Skips alpha; only the colour channels are checked against the range.
        if (i % 4 == 3) continue;
        EXPECT_GE(out[i], 0.0f) << i;
        EXPECT_LE(out[i], 1.0f) << i;
    }
}

TEST_F(ShaderRenderTest, SharpenAtZeroAndDenoiseOnAFlatAreaKeepThePicture) {
    const int n = 16;
    // Neighbouring texels differ strongly here, so any sharpening left over at amount 0 would move
    // the values.
    const std::vector<float> src = RandomPixels(n, n, 9);
    Texture2D* noisy = Keep(MakeHalfFloat(device, n, n, src));
    const unsigned sharpen = Program("Sharpen", "fsrc_sharpen");
    const std::vector<float> sharpened = Draw(sharpen, n, n, [&] {
        glUniform1f(glGetUniformLocation(sharpen, "amount"), 0.0f);
        glUniform2f(glGetUniformLocation(sharpen, "ScreenSize"), n, n);
        glUniform1i(glGetUniformLocation(sharpen, "TexSrc"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, noisy->GetTextureId(0));
    });
    for (size_t i = 0; i < src.size(); ++i) EXPECT_NEAR(sharpened[i], src[i], 1e-3f) << i;

    std::vector<float> flat;
    // On one flat colour a weighted average returns that colour whatever the weights, as long as
    // they add up to 1. A wrong normalisation or a dark fetch at the edge would show.
    for (int i = 0; i < n * n; ++i) flat.insert(flat.end(), {0.25f, 0.5f, 0.75f, 1.0f});
    Texture2D* area = Keep(MakeHalfFloat(device, n, n, flat));
    const unsigned denoise = Program("Denoise", "fsrc_denoise");
    const std::vector<float> denoised = Draw(denoise, n, n, [&] {
        glUniform2f(glGetUniformLocation(denoise, "textureSize"), n, n);
        glUniform1i(glGetUniformLocation(denoise, "TexSrc"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, area->GetTextureId(0));
    });
    for (size_t i = 0; i < flat.size(); ++i) EXPECT_NEAR(denoised[i], flat[i], 1e-3f) << i;
}
