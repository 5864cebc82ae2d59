/*
 * Checks the shapes that CtrlPainter draws by reading single pixels back from a 256 x 256 texture.
 * The fixture takes the device's painter, binds the texture as its target and lets a control on a
 * GLController supply the CtrlPainter. Each test draws between Begin and End, then calls Read,
 * which fetches the pixels, saves a picture for viewing and clears the target for the next pass.
 * Positions are chosen by hand from each shape's size, and colour limits are loose enough to allow
 * for smoothed edges.
 */
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>

#include "ControllerTestSupport.h"
#include "src/effects/controls/CtrlPainter.h"
#include "src/effects/controls/GLController.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Texture2D.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/gl/opengl/PainterTestSupport.h"

using namespace ctltest;

namespace {

using Px = std::array<int, 4>;

// Paints a control's shapes into the painter's own frame buffer, cleared transparent, and reads the
// picture back with y up (row 0 at the bottom).
class CtrlPainterTest : public CurrentDeviceTest {
protected:
    CtrlPainterTest() : CurrentDeviceTest("CtrlPainterTest") {}
    // The base class has to run first, since it provides the device that the painter and the
    // texture come from.
    void SetUp() override {
        CurrentDeviceTest::SetUp();
        painter = device->GetPainter();
        ASSERT_NE(painter, nullptr);
        host = std::make_unique<GLController>(nullptr, painter, nullptr, 0);
        control.SetController(host.get());
        target = paintertest::MakeTarget(device, kSize, kSize, false);
        ASSERT_TRUE(painter->GetFrameBuffer()->Bind(target));
    }
    // Host and texture go before the base class ends the device they were made with. The texture
    // can still be null if an assertion stopped SetUp early.
    void TearDown() override {
        host.reset();
        if (target) target->Release();
        CurrentDeviceTest::TearDown();
    }
    // The frame buffer is unbound before the texture is read and bound again at the end, so a test
    // that loops can draw once more on an empty picture.
    void Read(const std::string& name) {
        painter->GetFrameBuffer()->Unbind(true);
        pixels = paintertest::ReadBytes(*painter->GetFrameBuffer(), target);
        std::filesystem::create_directories(PM_CONTROLLER_OUTPUT_DIR);
        // QImage uses the pixel buffer without copying it. The flip makes the saved file upright,
        // because row 0 is the bottom here and the top in an image; the pixels that the tests read
        // stay unflipped.
        QImage image(pixels.data(), kSize, kSize, kSize * 4, QImage::Format_RGBA8888);
        image.mirrored(false, true)
            .save(QStringLiteral(PM_CONTROLLER_OUTPUT_DIR "/%1.png").arg(QString::fromStdString(name)));
        ASSERT_TRUE(painter->GetFrameBuffer()->BindClear(target, false));
    }
    // Four bytes a pixel, row by row: (1, 2) starts at byte (2 x 256 + 1) x 4 = 2052. There is no
    // range check, so x and y must be 0 to 255.
    Px At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * kSize + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    // Counts the pixels in a disc, rim included, that pass the test. The square around the centre
    // must lie inside the picture.
    int CountIn(int cx, int cy, int radius, bool (*test)(const Px&)) const {
        int n = 0;
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius && test(At(x, y))) ++n;
        return n;
    }
    // Exactly zero alpha: even a faint smoothed edge counts as drawn.
    static bool Clear(const Px& p) { return p[3] == 0; }
    static bool Dark(const Px& p) { return p[3] > 200 && p[0] < 90 && p[1] < 90 && p[2] < 90; }
    static bool White(const Px& p) { return p[0] > 230 && p[1] > 230 && p[2] > 230 && p[3] > 230; }

    static constexpr int kSize = 256;
    GLPainter* painter = nullptr;
    std::unique_ptr<GLController> host;
    CountingCtrl control;
    Texture2D* target = nullptr;
    std::vector<uint8_t> pixels;
};

}  // namespace

TEST_F(CtrlPainterTest, CentreMarkAndSplitHandleGrowWithTheScale) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        CtrlPainter& p = control.GetPainter();
        p.Begin(ValueKey(scale));
        EXPECT_EQ(p.GetViewport(), P(kSize, kSize));
        p.DrawCenterMark(P(128, 128));
        p.DrawSplitLine(P(60, 200));
        p.End();
        Read("painter_marks_x" + std::to_string(scale));
        // The centre mark: a one-pixel ring of 50 x scale at 40 % white.
        // A one-pixel pen on a pixel boundary shares its 40 % between two pixels.
        int ring = 0;
        // Adds up the alpha of five columns, so the result does not depend on which of them the
        // line falls on: 0.4 x 255 = 102. At scale 1 these are columns 176 to 180.
        for (int x = 128 + 50 * scale - 2; x <= 128 + 50 * scale + 2; ++x) ring += At(x, 128)[3];
        EXPECT_NEAR(ring, 102, 30);
        EXPECT_TRUE(Clear(At(128 + 50 * scale - 4, 128)));
        EXPECT_TRUE(Clear(At(128, 128)));
        // The split handle: a white disc 23 (47) pixels across from P' - (k + 1), blue arrows inside it.
        const int k = scale == 1 ? 11 : 23;
        // Just inside the left rim and a little above the middle row: (51, 203) at scale 1 and
        // (39, 206) at scale 2.
        EXPECT_TRUE(White(At(60 - k + 2, 200 + 3 * scale))) << "disc";
        EXPECT_TRUE(Clear(At(60 - k - 3, 200))) << "outside the disc";
        // The arrows lie 6 x scale to either side of the handle's centre, at x 54 and 66 for scale
        // 1.
        const Px arrow = At(60 - 6 * scale, 200);
        EXPECT_GT(arrow[2], 180);
        EXPECT_LT(arrow[0], 60);
        const Px right = At(60 + 6 * scale, 200);
        EXPECT_GT(right[2], 180);
        EXPECT_LT(right[0], 60);
    }
}

TEST_F(CtrlPainterTest, AnchorMarkSizesAndColours) {
    CtrlPainter& p = control.GetPainter();
    p.Begin(ValueKey(2.0));
    p.DrawAnchorMark(P(100, 100));
    p.End();
    Read("painter_anchor_x2");
    EXPECT_TRUE(White(At(100, 100)));
    // Inner disc to 15, outer ring to 17, cross arms to 23 pixels.
    // The inner disc at 80 % over the opaque outer one.
    const Px inner = At(104, 108);
    // The blend gives 101.6 + 48.2, about 150, in the red channel. Alpha stays 255 because the
    // outer disc beneath is opaque.
    EXPECT_NEAR(inner[0], 0.8 * 127 + 0.2 * 241, 12);
    EXPECT_EQ(inner[3], 255);
    const Px outer = At(100 + 16, 100);
    EXPECT_NEAR(outer[0], 241, 25);
    EXPECT_NEAR(outer[1], 192, 25);
    // Column 121 is 21 pixels out, past the ring at 17 and before the arm ends at 23. Five rows
    // are summed because a one-pixel line may be split between two of them.
    int armAlpha = 0, armRed = 0, armBlue = 0;
    for (int y = 98; y <= 102; ++y) {
        armAlpha += At(121, y)[3];
        armRed += At(121, y)[0];
        armBlue += At(121, y)[2];
    }
    EXPECT_NEAR(armAlpha, 255, 40) << "a one-pixel yellow arm";
    EXPECT_GT(armRed, 200);
    EXPECT_LT(armBlue, 40);
    EXPECT_TRUE(Clear(At(100 + 26, 100)));
}

TEST_F(CtrlPainterTest, FrameCornersOriginDotAndMirroredArms) {
    CtrlPainter& p = control.GetPainter();
    p.Begin(ValueKey(1.0));
    p.DrawTransformFrame(P(70, 128), P(100, 60), ValueKey(0.0), HandleOptions{});
    // The negative width mirrors the frame: it covers x 170 to 210, and its origin moves to the
    // right side.
    p.DrawTransformFrame(P(190, 128), P(-40, 60), ValueKey(0.0), HandleOptions{});
    p.End();
    Read("painter_frames");
    // The unmirrored frame spans x 20..120, y 98..158 (y up); its origin dot is the lower left corner.
    const Px dot = At(20, 98);
    EXPECT_GT(dot[1], 200);
    EXPECT_LT(dot[0], 80);
    // Twelve pixels along the top edge from the upper left corner, on the corner's yellow arm.
    const Px corner = At(20 + 12, 158);
    EXPECT_GT(corner[0], 230);
    EXPECT_NEAR(corner[1], 189, 30);
    EXPECT_LT(corner[2], 40);
    // A line on a pixel boundary can fall on either side of it, so the neighbouring rows count as
    // well.
    EXPECT_TRUE(White(At(70, 158)) || White(At(70, 157)) || White(At(70, 159))) << "top edge handle";
    EXPECT_TRUE(Clear(At(70, 128)));
    // The mirrored frame (width -40) has its origin corner on the right: x 210.
    const Px mirrored = At(210, 98);
    EXPECT_GT(mirrored[1], 200);
    EXPECT_LT(mirrored[0], 80);
}

TEST_F(CtrlPainterTest, RotateIconDrawsGlArrowsOverItsDisc) {
    CtrlPainter& p = control.GetPainter();
    p.Begin(ValueKey(2.0));
    p.DrawRotateHandle(P(128, 128), ValueKey(0.0));
    p.End();
    Read("painter_rotate_x2");
    // A disc of radius 21 has about 1385 pixels, so 300 white ones are a low floor that leaves
    // room for the dark arrows. Those must come after the disc, or it would cover them.
    EXPECT_GT(CountIn(128, 128, 21, White), 300) << "the disc";
    EXPECT_GT(CountIn(128, 128, 21, Dark), 20) << "arrows and arcs over it";
    EXPECT_TRUE(Clear(At(128 + 26, 128)));
}

TEST_F(CtrlPainterTest, YZeroIsTheBottomRowBothWaysAndNothingIsDrawnAfterEnd) {
    CtrlPainter& p = control.GetPainter();
    p.Begin(ValueKey(1.0));
    // Centred on row 0, so only the upper half fits into the picture. With y turned round it would
    // show up in row 255 instead, which is checked for the circle and the cross separately.
    p.DrawCircle(P(40, 0), ValueKey(6.0), ColorRGBA{1, 0, 0, 1}, CtrlPainter::kNone);
    p.DrawCross(P(120, 0));
    p.End();
    // These two calls come after End and must leave no trace in the picture.
    p.DrawCenterMark(P(128, 128));
    p.DrawCircle(P(200, 128), ValueKey(10.0), ColorRGBA{1, 0, 0, 1}, CtrlPainter::kNone);
    Read("painter_bottom_row");
    const Px circle = At(40, 0);
    EXPECT_GT(circle[0], 200);
    EXPECT_GT(circle[3], 200);
    EXPECT_TRUE(Clear(At(40, kSize - 1)));
    EXPECT_FALSE(Clear(At(120, 0))) << "the GL cross on the bottom row";
    EXPECT_TRUE(Clear(At(120, kSize - 1)));
    EXPECT_TRUE(Clear(At(200, 128))) << "drawn after End";
    // x 178 is 128 + 50, where the ring of the centre mark would pass at scale 1.
    EXPECT_TRUE(Clear(At(178, 128)));
}
