// The canvas surfaces over a real frame buffer: GL state kept, orientation, destination-over
// plates, and the thumbnail PNG size read back with PIL.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QPainter>

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/canvas/SkiaGLSurface.h"
#include "src/platform/canvas/SkiaRasterSurface.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Texture2D.h"
#include "tests/effects/EffectGLHarness.h"
#include "tests/foundation/utils/FileTestSupport.h"

namespace {

// Holds the scissor and blend state as one comparable snapshot. The fields are all GLint because
// glGetIntegerv returns the two enable flags as 0 or 1 as well. Equality goes field by field, so a
// state added to Read() must also be added to operator== or a difference in it goes unnoticed.
struct GLStateProbe {
    GLint scissorTest = 0, box[4] = {0, 0, 0, 0}, blend = 0, src = 0, dst = 0, srcA = 0, dstA = 0, eq = 0,
          eqA = 0;
    void Read() {
        glGetIntegerv(GL_SCISSOR_TEST, &scissorTest);
        // GL_SCISSOR_BOX writes four integers (x, y, width, height), so the target must be an
        // array of at least four.
        glGetIntegerv(GL_SCISSOR_BOX, box);
        glGetIntegerv(GL_BLEND, &blend);
        glGetIntegerv(GL_BLEND_SRC_RGB, &src);
        glGetIntegerv(GL_BLEND_DST_RGB, &dst);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcA);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &dstA);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &eq);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &eqA);
    }
    bool operator==(const GLStateProbe& o) const {
        return scissorTest == o.scissorTest && box[0] == o.box[0] && box[1] == o.box[1] &&
               box[2] == o.box[2] && box[3] == o.box[3] && blend == o.blend && src == o.src && dst == o.dst &&
               srcA == o.srcA && dstA == o.dstA && eq == o.eq && eqA == o.eqA;
    }
};

// RGB and alpha get different factors and different equations, so a restore that used one value
// for both would show up in the comparison.
void SetKnownState() {
    glEnable(GL_SCISSOR_TEST);
    glScissor(3, 4, 50, 60);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX);
}

// Moves the state away from what SetKnownState() set, so that End() has real work to do. Without
// this step the comparison could pass even if End() restored nothing.
void Disturb() {
    glDisable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glDisable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_FUNC_SUBTRACT);
}

class SkiaSurfaceTest : public EffectGLTest {
protected:
    // Binds the frame's texture to the painter's frame buffer without clearing.
    FrameBufferObject* Bind(const std::shared_ptr<VideoFrame>& frame) {
        FrameBufferObject* fbo = device->GetPainter()->GetFrameBuffer();
        // EXPECT is used because ASSERT macros return without a value and do not compile in a
        // function that returns a pointer. The pointer is borrowed from the painter, and the tests
        // using it finish with Unbind(true).
        EXPECT_TRUE(fbo->BindClear(frame->GetTexture(), false));
        return fbo;
    }
};

}  // namespace

// Runs the same sequence with a successful and a failed Begin(). End() is called in both passes,
// and the state afterwards must equal the snapshot taken before Begin().
TEST_F(SkiaSurfaceTest, GLStateIsRestoredAfterDrawingAndAfterAFailedBegin) {
    auto frame = Upload(RgbaPicture(64, 48));
    ASSERT_TRUE(frame);
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "injected Begin failure" : "successful Begin");
        FrameBufferObject* fbo = Bind(frame);
        // Set after Bind(), so that nothing the binding does to the state can alter the values in
        // the snapshot.
        SetKnownState();
        GLuint sampler = 0;
        glGenSamplers(1, &sampler);
        GLStateProbe before;
        before.Read();
        SkiaGLSurface surface;
        // The failure has to be requested before Begin(). In that pass Begin() must return false
        // and Canvas() must be null, the reverse of the normal pass.
        if (fail) surface.FailNextBeginForTest();
        EXPECT_EQ(surface.Begin(fbo->GetFramebuffer(), 64, 48, 0), !fail);
        EXPECT_EQ(surface.Canvas() != nullptr, !fail);
        Disturb();
        // Plays the part of drawing code that leaves a sampler behind. The first argument is the
        // plain unit index 5, not the GL_TEXTURE5 enum.
        glBindSampler(5, sampler);
        surface.End();
        GLStateProbe after;
        after.Read();
        EXPECT_TRUE(before == after);
        // GL_SAMPLER_BINDING reports on the active texture unit, so unit 5 is selected for the
        // query and unit 0 again afterwards. Starting from -1 keeps a query that writes nothing
        // from passing as the expected 0.
        GLint bound = -1;
        glActiveTexture(GL_TEXTURE5);
        glGetIntegerv(GL_SAMPLER_BINDING, &bound);
        glActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(bound, 0);
        glDeleteSamplers(1, &sampler);
        // The restored state is the known one, with a 50x60 scissor box and blending on. Both are
        // switched off so they do not clip or blend what the next pass or test draws.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        fbo->Unbind(true);
    }
}

// Tries three refusals on one surface: a frame buffer name that is not the bound one, a zero
// width, and the format value 7. End() follows each refusal, which must leave the object fit for
// the next attempt.
TEST_F(SkiaSurfaceTest, BeginRefusesAFramebufferThatIsNotBound) {
    auto frame = Upload(RgbaPicture(16, 16));
    ASSERT_TRUE(frame);
    FrameBufferObject* fbo = Bind(frame);
    SkiaGLSurface surface;
    EXPECT_FALSE(surface.Begin(fbo->GetFramebuffer() + 1000, 16, 16, 0));
    EXPECT_EQ(surface.Canvas(), nullptr);
    surface.End();
    EXPECT_FALSE(surface.Begin(fbo->GetFramebuffer(), 0, 16, 0));
    surface.End();
    EXPECT_FALSE(surface.Begin(fbo->GetFramebuffer(), 16, 16, 7));
    surface.End();
    fbo->Unbind(true);
}

// The canvas counts rows from the top, the picture from the bottom. With h = 60, canvas rows 0 to
// 9 are picture rows 59 to 50, so the sample at (2, 57) lies inside the red square.
TEST_F(SkiaSurfaceTest, CanvasTopLeftLandsTopLeftInThePicture) {
    const int w = 80, h = 60;
    auto frame = Upload(RgbaPicture(w, h));
    ASSERT_TRUE(frame);
    FrameBufferObject* fbo = Bind(frame);
    SkiaGLSurface surface;
    ASSERT_TRUE(surface.Begin(fbo->GetFramebuffer(), w, h, 0));
    surface.Canvas()->fillRect(QRect(0, 0, 10, 10), QColor(255, 0, 0));
    surface.End();
    fbo->Unbind(true);
    const RgbaPicture picture = ReadBack(frame);  // row 0 is the bottom
    ASSERT_EQ(picture.width, w);
    EXPECT_EQ(picture.At(2, h - 3)[0], 255);
    EXPECT_EQ(picture.At(2, h - 3)[3], 255);
    // This point would be red if the canvas were upside down, and the next one, at (77, 57), if it
    // were mirrored left to right.
    EXPECT_EQ(picture.At(2, 2)[0], 0);
    EXPECT_EQ(picture.At(w - 3, h - 3)[0], 0);
}

// Destination-over adds the source only where the destination is not opaque: result = destination
// + source * (1 - destination alpha). It can work only if the canvas sees the pixels already in
// the frame buffer.
TEST_F(SkiaSurfaceTest, DestinationOverGoesUnderExistingPixels) {
    const int w = 40, h = 20;
    RgbaPicture start(w, h);
    // Makes x = 0 to 19 opaque green and leaves the right half as it was created. The samples
    // below, at x = 5 and x = 35, take one point from each half.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) {
            uint8_t* p = start.At(x, y);
            p[1] = 255;
            p[3] = 255;
        }
    auto frame = Upload(start);
    ASSERT_TRUE(frame);
    FrameBufferObject* fbo = Bind(frame);
    SkiaGLSurface surface;
    ASSERT_TRUE(surface.Begin(fbo->GetFramebuffer(), w, h, 0));
    QPainter* canvas = surface.Canvas();
    // QPainter starts in source-over mode, in which the opaque blue would cover the green.
    canvas->setCompositionMode(QPainter::CompositionMode_DestinationOver);
    canvas->fillRect(QRect(0, 0, w, h), QColor(0, 0, 255));
    surface.End();
    fbo->Unbind(true);
    const RgbaPicture picture = ReadBack(frame);
    EXPECT_EQ(picture.At(5, 10)[1], 255);  // the green stays on top
    EXPECT_EQ(picture.At(5, 10)[2], 0);
    EXPECT_EQ(picture.At(w - 5, 10)[2], 255);  // the plate shows where nothing was
    EXPECT_EQ(picture.At(w - 5, 10)[3], 255);
}

namespace {

// Lets PIL report the size as "WxH", so the PNG is judged by a different library from the one that
// wrote it. The result is empty if the pipe cannot be opened or the command prints nothing, and
// the caller's comparison then fails.
std::string PilSize(const std::string& path) {
    // Appended step by step: g++ 12 wrongly warns of an overflow on the chained operator+.
    std::string command(PM_PYTHON3);
    command += " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); print('%dx%d' % im.size)\" '";
    command += path;
    command += "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    char buffer[64] = {0};
    // fgets keeps the line ending, which the loop below strips so that the text can be compared
    // exactly.
    std::string out = fgets(buffer, sizeof(buffer), pipe) ? buffer : "";
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

// The scale is 200 divided by the shorter side: 400x1000 is halved to 200x500, while 100x100 is
// doubled, so small pictures are enlarged too. Plain TEST is enough because the raster surface is
// used here without the GL fixture.
TEST(SkiaRasterSurface, SavePngMakesTheShorterSide200Pixels) {
    const testsupport::TempFolder temp;  // of this process: other runs share the temporary folder
    const std::filesystem::path folder = temp.path;
    struct Case {
        int w, h;
        const char* expected;
    } cases[] = {{400, 1000, "200x500"}, {100, 100, "200x200"}, {1000, 400, "500x200"}};
    for (const auto& c : cases) {
        SkiaRasterSurface surface;
        ASSERT_TRUE(surface.Create(c.w, c.h));
        ASSERT_NE(surface.Canvas(), nullptr);
        surface.Canvas()->fillRect(QRect(0, 0, c.w / 2, c.h / 2), Qt::red);
        const std::string path =
            (folder / (std::to_string(c.w) + "x" + std::to_string(c.h) + ".png")).string();
        EXPECT_TRUE(surface.SavePng(path));
        EXPECT_EQ(PilSize(path), c.expected);
        EXPECT_EQ(surface.Canvas(), nullptr);  // the surface is gone after saving
    }
    // A surface that was never created must report failure and leave no file behind.
    SkiaRasterSurface none;
    EXPECT_FALSE(none.SavePng((folder / "none.png").string()));
    EXPECT_FALSE(std::filesystem::exists(folder / "none.png"));
    std::filesystem::remove_all(folder);
}

// Builds its own RGBA16F texture and frame buffer. The frame buffer stays bound from here on,
// since Begin() refuses one that is not.
TEST_F(SkiaSurfaceTest, HalfFloatTargetsAreReadAndWrittenAsHalfFloat) {
    const int w = 32, h = 16;
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // All four channels are 0.5, which read as premultiplied means full white at half opacity.
    std::vector<float> grey(static_cast<size_t>(w) * h * 4, 0.5f);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_FLOAT, grey.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    SkiaGLSurface surface;
    ASSERT_TRUE(surface.Begin(framebuffer, w, h, SkiaGLSurface::kFormatRgba16F));
    EXPECT_EQ(surface.Image().format(), QImage::Format_RGBA16FPx4_Premultiplied);
    EXPECT_NEAR(surface.Image().pixelColor(3, 3).redF(), 1.0, 0.01);  // 0.5 premultiplied by 0.5
    surface.Canvas()->fillRect(QRect(0, 0, 8, 4), QColor(255, 0, 0));
    surface.End();
    std::vector<float> read(grey.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, read.data());
    // glReadPixels puts the bottom row first, so the top row is h - 1. The index is (15 * 32 + 1)
    // * 4 = 1924, the pixel at x = 1 inside the red rectangle.
    const float* topLeft = &read[(static_cast<size_t>(h - 1) * w + 1) * 4];
    EXPECT_NEAR(topLeft[0], 1.0f, 0.01f);
    EXPECT_NEAR(topLeft[1], 0.0f, 0.01f);
    // Pixel x = 1 of the bottom row lies outside the rectangle and must come back with its
    // original 0.5.
    const float* bottom = &read[4];
    EXPECT_NEAR(bottom[0], 0.5f, 0.01f);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}
