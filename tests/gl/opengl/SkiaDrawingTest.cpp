/*
 * Checks the painter's canvas calls pixel by pixel: shapes, lines, curves and text are drawn into
 * an offscreen texture, read back and compared with the coordinates and colours asked for. The
 * fixture carries the flow: Begin makes a target, binds it and opens a canvas frame, the painter
 * draws, Read copies the texture into pixels, and At looks them up by canvas coordinates. Draw
 * calls succeed only between SkiaBeginFrame and SkiaEndFrame. A test that wants a second target
 * ends the frame and releases the first one before it calls Begin again. Text measuring and
 * fitting are static and need no frame.
 */
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>

#include "GLTestSupport.h"
#include "PainterTestSupport.h"
#include "src/platform/canvas/CanvasFont.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/SkiaInfo.h"
#include "src/gl/opengl/Texture2D.h"

using paintertest::MakeTarget;
using paintertest::ReadBytes;

namespace {

using Px = std::array<int, 4>;

const ColorRGBA kRed{1, 0, 0, 1};
const ColorRGBA kBlue{0, 0, 1, 1};
// Negative components mean no colour: given as the stroke or as the second line colour, it leaves
// that part undrawn.
const ColorRGBA kNone{-1, -1, -1, -1};

PairF P(double x, double y) {
    return PairF(ValueKey(x), ValueKey(y));
}

// Draws with the canvas on a target cleared to transparent black and reads it back in canvas
// orientation (row 0 at the top).
class SkiaDrawingTest : public CurrentDeviceTest {
protected:
    SkiaDrawingTest() : CurrentDeviceTest("SkiaDrawingTest") {}
    void SetUp() override {
        CurrentDeviceTest::SetUp();
        painter = device->GetPainter();
        ASSERT_NE(painter, nullptr);
    }
    void TearDown() override {
        // The frame is ended while the fixture still holds the target. A test that releases the
        // target itself must also null the pointer, or it would be released twice here.
        painter->SkiaEndFrame();
        if (target) target->Release();
        CurrentDeviceTest::TearDown();
    }
    void Begin(int w = 64, int h = 48) {
        width = w;
        height = h;
        // Overwrites the pointer without releasing an earlier target, so a test that calls this
        // twice releases the first one itself. The texture must be bound before SkiaBeginFrame,
        // which takes its surface from what the frame buffer object holds.
        target = MakeTarget(device, w, h, false);
        ASSERT_TRUE(fbo->Bind(target));
        ASSERT_TRUE(painter->SkiaBeginFrame(fbo.get()));
    }
    void Read() {
        fbo->Unbind(true);
        pixels = ReadBytes(*fbo, target);
        // Attaches the target again without clearing it, so a test can go on making canvas calls
        // after the read.
        ASSERT_TRUE(fbo->BindClear(target, false));
    }
    Px At(int x, int y) const {
        // The bytes come bottom row first, so the row is flipped: on a 64 x 48 target At(8, 4)
        // reads row 43, which starts at byte 43 * 64 * 4 = 11008, and the pixel is at byte 11040.
        const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    // Pixels neither transparent nor fully opaque: the signs of anti-aliasing.
    int PartialPixels() const {
        int n = 0;
        // Starting at byte 3 and stepping by 4 visits the alpha bytes alone.
        for (size_t i = 3; i < pixels.size(); i += 4) n += pixels[i] > 0 && pixels[i] < 255;
        return n;
    }
    // Goes through At, so the saved image is upright.
    void Save(const std::string& name) const {
        QImage image(width, height, QImage::Format_RGBA8888);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Px p = At(x, y);
                image.setPixel(x, y, qRgba(p[0], p[1], p[2], p[3]));
            }
        }
        image.save(QString::fromStdString(name));
    }

    GLPainter* painter = nullptr;
    Texture2D* target = nullptr;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// Allows two steps per channel for rounding. Alpha must be at least 253, so a partly covered pixel
// does not pass as solid.
bool IsColour(const Px& p, int r, int g, int b) {
    return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2 && p[3] >= 253;
}

}  // namespace

TEST_F(SkiaDrawingTest, ShapesLandWhereTheirCanvasCoordinatesSay) {
    Begin();
    // Canvas origin top left: a rectangle near the top must come back in the top rows.
    EXPECT_TRUE(painter->SkiaRenderRect(ValueKey(4), ValueKey(2), ValueKey(10), ValueKey(6), ValueKey(0),
                                        kRed, kNone));
    EXPECT_TRUE(painter->SkiaRenderCircle(P(40, 30), ValueKey(6), kBlue, kNone));
    Read();
    EXPECT_TRUE(IsColour(At(8, 4), 255, 0, 0));
    // The rectangle covers rows 2 to 7. Drawn upside down it would cover rows 40 to 45, so ink in
    // row 44 would give away a missing flip. Columns 3 and 14 are the first ones outside it on
    // either side.
    EXPECT_EQ(At(8, 44)[3], 0);
    EXPECT_EQ(At(3, 4)[3], 0);
    EXPECT_EQ(At(14, 4)[3], 0);
    EXPECT_TRUE(IsColour(At(40, 30), 0, 0, 255));
    // An upside-down circle would be centred at y 48 - 30 = 18.
    EXPECT_EQ(At(40, 18)[3], 0);
}

TEST_F(SkiaDrawingTest, PolygonNeedsThreePointsAndAnOpenTriangleIsClosed) {
    Begin();
    EXPECT_FALSE(painter->SkiaRenderPolygon({P(1, 1), P(20, 20)}, kRed, kNone));
    // Open triangle with a stroke: the closing edge from (2, 40) back to (2, 2) is stroked too.
    EXPECT_TRUE(painter->SkiaRenderPolygon({P(2, 2), P(40, 40), P(2, 40)}, ColorRGBA{0, 1, 0, 1}, kBlue));
    Read();
    EXPECT_TRUE(IsColour(At(8, 30), 0, 255, 0));
    // The green fill holds no blue, so blue at x 2 can come only from the stroke.
    EXPECT_GT(At(2, 20)[2], 100) << "closing edge stroked in blue";
    // The point lies above the diagonal from (2, 2) to (40, 40), outside the triangle.
    EXPECT_EQ(At(30, 10)[3], 0);
}

TEST_F(SkiaDrawingTest, BezierSegmentsOfTwoToFourPointsDrawAndFiveIsAFatalCheck) {
    Begin();
    EXPECT_TRUE(painter->SkiaRenderBezier(
        {{P(2, 5), P(60, 5)}, {P(2, 20), P(30, 10), P(60, 20)}, {P(2, 40), P(20, 30), P(40, 46), P(60, 40)}},
        kRed, kNone));
    Read();
    EXPECT_GT(At(30, 5)[0], 100);
    EXPECT_GT(At(2, 40)[3], 0);
    LogCapture log;
    // A wrong point count throws instead of returning false, and blending must be off even when
    // the call is left by the exception.
    EXPECT_THROW(painter->SkiaRenderBezier({{P(0, 0), P(1, 1), P(2, 2), P(3, 3), P(4, 4)}}, kRed, kNone),
                 std::runtime_error);
    EXPECT_TRUE(log.Contains("SkiaRenderBezier: Wrong bezier points count."));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(SkiaDrawingTest, TwoColourDashShowsBothColoursAlongTheLine) {
    Begin(100, 10);
    EXPECT_TRUE(painter->SkiaRenderLine(P(0, 5), P(100, 5), ValueKey(1), kRed, kBlue));
    Read();
    int red = 0, blue = 0, empty = 0;
    for (int x = 2; x < 98; ++x) {
        const Px p = At(x, 5);
        // One channel must be strong and the other weak, so a pixel where two dashes mix counts
        // for neither colour.
        red += p[0] > 200 && p[2] < 50;
        blue += p[2] > 200 && p[0] < 50;
        empty += p[3] == 0;
    }
    EXPECT_GT(red, 25);
    EXPECT_GT(blue, 25);
    EXPECT_EQ(empty, 0) << "the second pass fills the gaps of the first";
}

TEST_F(SkiaDrawingTest, HorizontalLineHasHardEdgesAndADiagonalIsAntiAliased) {
    Begin();
    // A width of 3 around y 10.5 runs from 9 to 12 and fills rows 9, 10 and 11 exactly, so no row
    // is partly covered.
    EXPECT_TRUE(painter->SkiaRenderLine(P(5, 10.5), P(55, 10.5), ValueKey(3), kRed, kNone));
    Read();
    EXPECT_EQ(PartialPixels(), 0);
    pixels.clear();
    target->Release();
    target = nullptr;
    painter->SkiaEndFrame();
    Begin();
    EXPECT_TRUE(painter->SkiaRenderLine(P(5, 5), P(55, 40), ValueKey(3), kRed, kNone));
    Read();
    EXPECT_GT(PartialPixels(), 10);
}

TEST_F(SkiaDrawingTest, RectStrokeAtTheLeftBorderMovesInAndAnUnusableFillIsWhite) {
    Begin();
    EXPECT_TRUE(painter->SkiaRenderRectStroke(ValueKey(0), ValueKey(0), ValueKey(20), ValueKey(20),
                                              ValueKey(0), kRed, kNone));
    EXPECT_TRUE(painter->SkiaRenderRect(ValueKey(30), ValueKey(10), ValueKey(10), ValueKey(10), ValueKey(0),
                                        ColorRGBA{-1, 0, 0, 1}, kNone));
    Read();
    // The left edge asked for at x 0 appears in column 1, one pixel wide, with columns 0 and 2
    // empty.
    EXPECT_EQ(At(0, 10)[3], 0);
    EXPECT_TRUE(IsColour(At(1, 10), 255, 0, 0));
    EXPECT_EQ(At(2, 10)[3], 0);
    EXPECT_TRUE(IsColour(At(35, 15), 255, 255, 255));
}

TEST_F(SkiaDrawingTest, CallsOutsideAFrameFailAndASecondBeginReusesTheSurface) {
    EXPECT_FALSE(painter->SkiaRenderCircle(P(1, 1), ValueKey(1), kRed, kNone));
    Begin();
    const auto canvas = painter->GetSkiaInfo().context;
    // Same frame buffer object and same texture, so the canvas must stay the same object.
    EXPECT_TRUE(painter->SkiaBeginFrame(fbo.get()));
    EXPECT_EQ(painter->GetSkiaInfo().context, canvas);
    EXPECT_TRUE(painter->GetSkiaInfo().surface);
    EXPECT_EQ(painter->GetSkiaInfo().texture, target);
    // Another texture on the same frame buffer object: a new surface for it.
    Texture2D* other = MakeTarget(device, 32, 16, false);
    ASSERT_TRUE(fbo->Bind(other));
    EXPECT_TRUE(painter->SkiaBeginFrame(fbo.get()));
    EXPECT_EQ(painter->GetSkiaInfo().texture, other);
    EXPECT_EQ(painter->GetSkiaInfo().width, 32);
    EXPECT_TRUE(painter->SkiaRenderCircle(P(8, 8), ValueKey(4), kRed, kNone));
    fbo->Unbind(true);
    other->Release();
    painter->SkiaEndFrame();
    EXPECT_FALSE(painter->SkiaRenderLine(P(0, 0), P(5, 5), ValueKey(1), kRed, kNone));
    // The font argument is a holder that the call may fill. Dereferencing a temporary unique_ptr
    // supplies an empty one that lives until the call has returned.
    EXPECT_FALSE(painter->SkiaRenderText("x", ValueKey(12), kRed, P(1, 10), 0, false,
                                         *std::make_unique<std::shared_ptr<CanvasFont>>()));
}

TEST_F(SkiaDrawingTest, BlendIsOffAfterEveryCallAndTheLaterDrawWins) {
    Begin();
    // Switched on by hand, so the check proves that the canvas call turns blending off and not
    // that it was off already.
    glEnable(GL_BLEND);
    EXPECT_TRUE(painter->SkiaRenderRect(ValueKey(0), ValueKey(0), ValueKey(64), ValueKey(48), ValueKey(0),
                                        kRed, kNone));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // The painter's GL drawing after the canvas call covers it ...
    glViewport(0, 0, width, height);
    // Green can cover the red only if the canvas call has put its ink into the texture by the time
    // it returns.
    painter->RenderPureColor(ColorRGBA{0, 1, 0, 1});
    // ... and a canvas call after that covers the GL drawing where it draws.
    glEnable(GL_BLEND);
    EXPECT_TRUE(painter->SkiaRenderCircle(P(32, 24), ValueKey(8), kBlue, kNone));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    Read();
    EXPECT_TRUE(IsColour(At(2, 2), 0, 255, 0));
    EXPECT_TRUE(IsColour(At(32, 24), 0, 0, 255));
}

TEST_F(SkiaDrawingTest, TextAlignmentFollowsItsAdvanceAndOutlineStartsAboveTwelve) {
    Begin(200, 60);
    std::shared_ptr<CanvasFont> face;
    const int advance = GLPainter::SkiaTextAdvance("Label", ValueKey(20), face);
    ASSERT_NE(face, nullptr) << "an empty holder is filled with the default face";
    ASSERT_GT(advance, 10);
    EXPECT_GT(GLPainter::SkiaMeasureText("Label", ValueKey(20), face), 5);
    // Right-aligned at 190: ink ends near 190; centred at 100: ink spans both sides of 100.
    EXPECT_TRUE(painter->SkiaRenderText("Label", ValueKey(20), kRed, P(190, 25), 2, false, face));
    EXPECT_TRUE(painter->SkiaRenderText("Label", ValueKey(20), kBlue, P(100, 55), 4, false, face));
    Read();
    auto inkRange = [&](int y0, int y1, int& first, int& last) {
        // Starts from an empty range, so a band of rows without ink yields last = -1 and fails the
        // checks. Alpha up to 60 is passed over as faint edge.
        first = width;
        last = -1;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < width; ++x) {
                if (At(x, y)[3] > 60) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
    };
    int first = 0, last = 0;
    inkRange(0, 30, first, last);
    EXPECT_NEAR(last, 190, 4);
    // The advance counts the blank space beside the glyphs too, so it matches the ink only within
    // a few pixels.
    EXPECT_NEAR(first, 190 - advance, 4);
    inkRange(31, 60, first, last);
    EXPECT_NEAR((first + last) / 2.0, 100, 4);
    Save((QDir::tempPath() + "/pm_canvas_text.png").toStdString());
}

TEST_F(SkiaDrawingTest, OutlineIsDrawnOnlyAboveSizeTwelve) {
    auto darkPixels = [&](double size) {
        Begin(120, 40);
        std::shared_ptr<CanvasFont> face;
        EXPECT_TRUE(
            painter->SkiaRenderText("WWW", ValueKey(size), ColorRGBA{1, 1, 1, 1}, P(5, 30), 0, true, face));
        Read();
        int dark = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Px p = At(x, y);
                // The text is white, so solid dark pixels can come only from the outline.
                dark += p[3] > 200 && p[0] < 60;
            }
        }
        // Puts the fixture back as it was before Begin, so the lambda can run again and TearDown
        // finds no target.
        painter->SkiaEndFrame();
        target->Release();
        target = nullptr;
        return dark;
    };
    EXPECT_EQ(darkPixels(12), 0);
    EXPECT_GT(darkPixels(13), 0);
}

TEST_F(SkiaDrawingTest, FitTextSizeFitsAndANegativeWidthGivesZero) {
    for (int maxWidth : {0, 5, 80, 400}) {
        const int size = GLPainter::SkiaFitTextSize("Fit this text", maxWidth);
        auto face = CanvasFont::FromFamily("Tahoma");
        EXPECT_LE(GLPainter::SkiaTextAdvance("Fit this text", ValueKey(size), face), maxWidth) << maxWidth;
        // The next size up must overflow, so the result is not merely a size that fits. Size 0 and
        // sizes from 299 up are exempt.
        if (size > 0 && size < 299) {
            EXPECT_GT(GLPainter::SkiaTextAdvance("Fit this text", ValueKey(size + 1), face), maxWidth)
                << maxWidth;
        }
    }
    LogCapture log;
    EXPECT_EQ(GLPainter::SkiaFitTextSize("text", -1), 0);
    EXPECT_TRUE(log.Contains("SkiaFitTextSize"));
}

TEST_F(SkiaDrawingTest, EachCallCompositesOnlyItsOwnInkOnce) {
    Begin();
    // A half-transparent square, then an outline whose bounds cover it: the square must not be
    // composited a second time by the later call.
    EXPECT_TRUE(painter->SkiaRenderRect(ValueKey(10), ValueKey(10), ValueKey(10), ValueKey(10), ValueKey(0),
                                        ColorRGBA{1, 0, 0, 0.5f}, kNone));
    EXPECT_TRUE(painter->SkiaRenderRectStroke(ValueKey(2), ValueKey(2), ValueKey(60), ValueKey(44),
                                              ValueKey(0), kBlue, kNone));
    EXPECT_TRUE(painter->SkiaRenderCircle(P(15, 15), ValueKey(3), ColorRGBA{0, 1, 0, 1}, kNone));
    Read();
    // Half of 255 is 127. Compositing the square again would raise its alpha to 0.5 + 0.5 * 0.5 =
    // 0.75, about 191. Red also reads 127 because the texture holds colour multiplied by alpha.
    // The pixel lies outside the circle of radius 3 around (15, 15).
    EXPECT_NEAR(At(18, 18)[3], 127, 2);
    EXPECT_NEAR(At(18, 18)[0], 127, 2);
    EXPECT_TRUE(IsColour(At(2, 20), 0, 0, 255));
    EXPECT_TRUE(IsColour(At(15, 15), 0, 255, 0));
}
