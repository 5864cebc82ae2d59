/*
 * Pins down the numbers produced by the plane geometry helpers, the line class, the 4x4 matrices,
 * the quad placement transform and the zooming viewport. Expected values can be worked out by hand
 * and are compared within a tolerance, or exactly where a branch promises an exact result.
 * Degenerate input, such as zero sizes, parallel lines, a singular matrix or an infinite angle, is
 * checked beside the ordinary cases. The viewport test is one long sequence on a single object:
 * its steps build on the sizes, scale and offset left by earlier ones, so their order must stay.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/Line2D.h"
#include "src/foundation/utils/Mat4.h"
#include "src/foundation/utils/MvpMatrices.h"
#include "src/foundation/utils/Viewport.h"

namespace {

// Checks each coordinate on its own, so the tolerance bounds a square around the expected point
// and not a distance.
void ExpectPoint(const PairF& actual, double x, double y, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x.value, x, tolerance);
    EXPECT_NEAR(actual.y.value, y, tolerance);
}

TEST(Geometry, AnglesAndPoints) {
    EXPECT_NEAR(RadiansToDegrees(kPi / 4).value, 45.0, 1e-12);
    EXPECT_NEAR(DegreesToRadians(180.0).value, kPi, 1e-12);
    EXPECT_DOUBLE_EQ(PointDistance(PairF(1, 1), PairF(4, 5)).value, 5.0);

    const PairF c(1, 1);
    // std::cos(3 * kPi / 2) is about -1.8e-16 instead of 0, so 1 + 2 * cos would miss 1.0 in the
    // last digits. The exact comparison below therefore fails if this angle loses its own branch.
    const PairF exact = PointAtAngle(c, ValueKey(3 * kPi / 2), 2.0);
    EXPECT_EQ(exact.x.value, 1.0);  // the exact branch: no rounding of cos
    EXPECT_EQ(exact.y.value, -1.0);
    ExpectPoint(PointAtAngle(c, ValueKey(-kPi / 2), 2.0), 1.0, -1.0, 1e-12);  // general branch, same point
    // 5 pi is a half turn after two full ones, so the point lies 2 to the left of the centre: 1 -
    // 2 = -1.
    ExpectPoint(PointAtAngle(c, ValueKey(5 * kPi), 2.0), -1.0, 1.0);
    ExpectPoint(PointAtAngle(c, ValueKey(kPi / 2), 2.0), 1.0, 3.0);

    // Input without a usable direction gives the angle 0, not NaN: equal points, a pair whose x is
    // zero, and an infinite ratio.
    EXPECT_EQ(VectorAngle(PairF(3, 3), PairF(3, 3), PairF(1, 1)).value, 0.0);
    EXPECT_EQ(VectorAngle(PairF(0, 0), PairF(1, 1), PairF(0, 1)).value, 0.0);
    EXPECT_EQ(VectorAngleByRatio(PairF(0, 0), PairF(1, 1), std::numeric_limits<double>::infinity()).value,
              0.0);
    // The direction straight along negative y comes back as 3 pi / 2, where atan2 alone would give
    // -pi / 2.
    EXPECT_NEAR(VectorAngle(PairF(0, 0), PairF(0, -1), PairF(1, 1)).value, 3 * kPi / 2, 1e-12);
    // x is stretched by the ratio before the angle is measured.
    EXPECT_NEAR(VectorAngleByRatio(PairF(0, 0), PairF(1, 2), 2.0).value, kPi / 4, 1e-12);

    // A quarter turn on a 2:1 canvas: 0.1 of the width is 0.2 of the height.
    ExpectPoint(RotatePointByRatio(PairF(0.5, 0.5), PairF(0.6, 0.5), kPi / 2, 2.0), 0.5, 0.7, 1e-12);
    ExpectPoint(RotatePoint(PairF(0.5, 0.5), PairF(0.6, 0.5), kPi / 2, PairF(200, 100)), 0.5, 0.7, 1e-12);
    // A zero width allows no ratio, so the point comes back unturned.
    ExpectPoint(RotatePoint(PairF(0.5, 0.5), PairF(0.6, 0.5), kPi / 2, PairF(0, 100)), 0.6, 0.5);
    // On a 100 x 100 area the first point is off by 4 along both axes, about 5.66 in all, and
    // still counts as near; the second is off by 6 along x and does not.
    EXPECT_TRUE(IsNearPoint(PairF(100, 100), 1.0, PairF(0.1, 0.1), PairF(0.14, 0.06)));
    EXPECT_FALSE(IsNearPoint(PairF(100, 100), 1.0, PairF(0.1, 0.1), PairF(0.16, 0.1)));
}

TEST(Geometry, ScaleToFit) {
    // The smaller of the two side ratios decides: 200 x 100 into 100 x 100 uses min(0.5, 1) = 0.5
    // and gives 100 x 50. A zero in the bound means no limit on that side, so 400 x 0 scales by
    // 400 / 200 = 2. Two zeros, or a size with a zero side, change nothing. Small sizes are
    // enlarged too: 50 x 25 grows by 8 to 400 x 200.
    const struct {
        PairF size, bound, expected;
    } cases[] = {
        {PairF(200, 100), PairF(100, 100), PairF(100, 50)},
        {PairF(200, 100), PairF(400, 0), PairF(400, 200)},
        {PairF(0, 100), PairF(50, 50), PairF(0, 100)},
        {PairF(200, 100), PairF(0, 50), PairF(100, 50)},
        {PairF(200, 100), PairF(0, 0), PairF(200, 100)},
        {PairF(100, 200), PairF(100, 100), PairF(50, 100)},
        {PairF(50, 25), PairF(400, 200), PairF(400, 200)},
    };
    for (const auto& c : cases) {
        PairF size = c.size;
        ScaleToFit(size, c.bound);
        EXPECT_TRUE(size == c.expected) << size.x.value << " x " << size.y.value;
    }
}

TEST(Line2D, IntersectionsAndBounds) {
    const Line2D diagonal(PairF(0, 0), PairF(1, 1), true);
    // With this constructor the flag picks the direction: false makes the horizontal line y = 2,
    // true a vertical one such as x = 1 below.
    const Line2D y2(ValueKey(2.0), false);
    EXPECT_EQ(diagonal.Intersection(y2, true), nullptr);  // x = 2 lies beyond the segment
    const auto unbounded = diagonal.Intersection(y2, false);
    ASSERT_NE(unbounded, nullptr);
    ExpectPoint(*unbounded, 2, 2);
    // Only this line's bounds count: the horizontal line y = 2 accepts the point.
    ASSERT_NE(y2.Intersection(diagonal, true), nullptr);

    const Line2D x1(ValueKey(1.0), true);
    EXPECT_EQ(x1.Intersection(Line2D(ValueKey(3.0), true), false), nullptr);  // parallel
    EXPECT_EQ(diagonal.Intersection(Line2D(PairF(0, 1), PairF(1, 2), true), false), nullptr);
    const auto onX1 = x1.Intersection(Line2D(PairF(0, 0), PairF(2, 2), false), true);
    ASSERT_NE(onX1, nullptr);
    ExpectPoint(*onX1, 1, 1);

    // The ends run at -pi / 4, but a line has no direction, so the same slope is reported as 3 pi
    // / 4.
    EXPECT_NEAR(Line2D(PairF(0, 0), PairF(1, -1), false).Angle().value, 3 * kPi / 4, 1e-12);
    // A vertical line has no single y for an x, and a horizontal one no single x for a y. Both
    // answer with null, so callers must check before dereferencing.
    EXPECT_EQ(x1.YAt(0.0), nullptr);
    EXPECT_EQ(y2.XAt(0.0), nullptr);
    EXPECT_DOUBLE_EQ(y2.YAt(7.0)->value, 2.0);

    const Line2D slanted(PairF(1, 1), ValueKey(-3 * kPi / 4));  // the same line as at pi/4
    EXPECT_NEAR(slanted.YAt(3.0)->value, 3.0, 1e-12);
    EXPECT_NEAR(slanted.Angle().value, kPi / 4, 1e-12);
    const Line2D huge(PairF(0, 0), ValueKey(std::numeric_limits<double>::infinity()));  // must not hang
    // Reaching this line is the point of the check: reducing an infinite angle by repeated steps
    // of pi would never end. Several outcomes are accepted for the coefficients.
    EXPECT_TRUE(std::isnan(huge.A.value) || std::isnan(huge.C.value) || huge.B == ValueKey(-1.0));

    const auto foot = Line2D(PairF(0, 0), PairF(1, 1), false).FootOfPerpendicular(PairF(0, 2));
    ASSERT_NE(foot, nullptr);
    ExpectPoint(*foot, 1, 1, 1e-12);
}

TEST(Line2D, Rotation) {
    Line2D horizontal(ValueKey(0.0), false);
    horizontal.RotateByRatio(PairF(0, 0), kPi / 2, 1.0);
    EXPECT_NEAR(horizontal.Angle().value, kPi / 2, 1e-12);
    EXPECT_NEAR(horizontal.XAt(5.0)->value, 0.0, 1e-12);

    Line2D segment(PairF(0, 0), PairF(1, 0), true);
    const Line2D copy = segment;
    EXPECT_EQ(copy.ends, segment.ends);  // copies share the ends
    // A quarter turn about the origin carries the end (1, 0) to (0, 1). Elements 2 and 3 of the
    // ends are the x and y of that second point.
    segment.Rotate(PairF(0, 0), kPi / 2, PairF(100, 100));
    ASSERT_NE(segment.ends, nullptr);
    EXPECT_NEAR((*segment.ends)[2].value, 0.0, 1e-12);
    EXPECT_NEAR((*segment.ends)[3].value, 1.0, 1e-12);

    Line2D degenerate(PairF(1, 1), PairF(1, 1), false);
    degenerate.RotateByRatio(PairF(0, 0), 1.0, 1.0);  // nothing to turn: left unchanged
    // Two equal points define no line, which shows as A and B both being 0.
    EXPECT_EQ(degenerate.A.value, 0.0);
    EXPECT_EQ(degenerate.B.value, 0.0);
}

TEST(Mat4, Kit) {
    Mat4 m = Mat4Translate(Mat4Rotate(Mat4(), 0.7f, {1, 2, 3}), {1, -2, 3});
    // The perspective part gives the matrix a last row other than 0, 0, 0, 1, so the inverse has
    // to handle the general case and not just rotation and translation.
    m = Mat4Multiply(m, Perspective(1.0f, 1.5f, 1, 100));
    const Mat4 identity = Mat4Multiply(Mat4Inverse(m), m);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(identity(r, c), r == c ? 1.0f : 0.0f, 1e-4) << r << "," << c;
    }
    // The axis has length 2 on purpose: the result keeps length 1 only if the rotation normalises
    // the axis.
    const Vec4 turned = Mat4MulVec4(Mat4Rotate(Mat4(), float(kPi / 2), {0, 0, 2}), {1, 0, 0, 1});
    EXPECT_NEAR(turned[0], 0.0f, 1e-6);
    EXPECT_NEAR(turned[1], 1.0f, 1e-6);
    const Mat4 view = LookAt({0, 0, 1}, {0, 0, 0}, {0, 1, 0});
    // Elements are addressed as (row, column). With the eye at z = 1 the view shifts the world by
    // -1 along z, found in the last column.
    EXPECT_FLOAT_EQ(view(2, 3), -1.0f);
    EXPECT_FLOAT_EQ(view(0, 0), 1.0f);
    // With a 90 degree field of view 1 / tan(45 degrees) = 1 scales y, and the aspect of 2 halves
    // that for x. The depth term is -2 * 100 * 1 / (100 - 1) = -200 / 99.
    const Mat4 p = Perspective(float(kPi / 2), 2.0f, 1, 100);
    EXPECT_NEAR(p(0, 0), 0.5f, 1e-6);
    EXPECT_NEAR(p(1, 1), 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(p(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(p(3, 3), 0.0f);
    EXPECT_NEAR(p(2, 3), -200.0f / 99.0f, 1e-6);
    const Mat4 singular = Mat4Scale(Mat4(), {0, 1, 1});
    // Inverting a singular matrix neither throws nor returns a substitute; a caller can recognise
    // it by the elements that are not finite.
    EXPECT_FALSE(std::isfinite(Mat4Inverse(singular)(0, 0)));
}

// Projects a quad vertex to normalised device coordinates.
std::pair<double, double> Ndc(const MvpMatrices& mvp, float x, float y) {
    const Vec4 clip = Mat4MulVec4(mvp.GetTransform(), {x, y, 0, 1});
    return {clip[0] / clip[3], clip[1] / clip[3]};
}

TEST(ComputeMvp, PlacesAndFills) {
    const CanvasInfo canvas(1920, 1080, 1.0);
    auto [x, y] = Ndc(ComputeMvp(canvas, PairF(0.5, 0.5), PairF(1, 1), 0.0, false), 1, -1);
    EXPECT_NEAR(x, 1.0, 1e-5);
    EXPECT_NEAR(y, -1.0, 1e-5);
    // A quarter-canvas rectangle centred at (0.25, 0.5): its right edge is the canvas middle.
    std::tie(x, y) = Ndc(ComputeMvp(canvas, PairF(0.25, 0.5), PairF(0.5, 0.5), 0.0, false), 1, 1);
    // The right edge lies at 0.25 + 0.5 / 2 = 0.5 of the canvas, which is 0 in device coordinates.
    // In y, 0.5 + 0.25 = 0.75 becomes 2 * 0.75 - 1 = 0.5.
    EXPECT_NEAR(x, 0.0, 1e-5);
    EXPECT_NEAR(y, 0.5, 1e-5);
    // A quarter turn on a square canvas carries +x to +y.
    std::tie(x, y) =
        Ndc(ComputeMvp(CanvasInfo(100, 100, 1.0), PairF(0.5, 0.5), PairF(0.5, 0.5), kPi / 2, false), 1, 0);
    EXPECT_NEAR(x, 0.0, 1e-5);
    EXPECT_NEAR(y, 0.5, 1e-5);
    // With fill, the rectangle's corners land on the target's corners.
    const MvpMatrices fill = ComputeMvp(canvas, PairF(0.3, 0.4), PairF(0.2, 0.5), 0.0, true);
    // The corner at 0.3 + 0.1 = 0.4 and 0.4 + 0.25 = 0.65 is turned into quad coordinates from -1
    // to 1 by 2 * v - 1.
    std::tie(x, y) = Ndc(fill, 2 * 0.4f - 1, 2 * 0.65f - 1);
    EXPECT_NEAR(x, 1.0, 1e-5);
    EXPECT_NEAR(y, 1.0, 1e-5);
    std::tie(x, y) = Ndc(fill, 2 * 0.2f - 1, 2 * 0.15f - 1);
    EXPECT_NEAR(x, -1.0, 1e-5);
    EXPECT_NEAR(y, -1.0, 1e-5);

    for (const MvpMatrices& invalid :
         {ComputeMvp(CanvasInfo(0, 1080, 1.0), PairF(0.5, 0.5), PairF(1, 1), 0.0, false),
          ComputeMvp(canvas, PairF(0.5, 0.5), PairF(0, 1), 0.0, true),
          ComputeMvp(CanvasInfo(1920, 1080, 0.0), PairF(0.5, 0.5), PairF(1, 1), 0.0, false)}) {
        // Besides the cleared flag, the three matrices must be the default ones, so no
        // half-computed transform gets out.
        EXPECT_FALSE(invalid.valid);
        EXPECT_EQ(invalid.projection.m, Mat4().m);
        EXPECT_EQ(invalid.view.m, Mat4().m);
        EXPECT_EQ(invalid.model.m, Mat4().m);
    }
}

TEST(Viewport, ClampAndMapping) {
    Viewport viewport(true);
    int changes = 0;
    viewport.SetOnChanged([&] { ++changes; });
    viewport.SetViewSize(PairF(1920, 1080));
    EXPECT_EQ(changes, 0);  // the first measurement only records the size
    for (const PairF& p : {PairF(0, 0), PairF(0.25, 0.75), PairF(1, 1)}) {
        ExpectPoint(viewport.MapImageToView(p), p.x.value, p.y.value, 1e-5);
        ExpectPoint(viewport.MapViewToImage(p), p.x.value, p.y.value, 1e-5);
    }
    viewport.ClampOffset();
    ValueKey scale;
    PairF offset;
    viewport.GetScaleOffset(scale, offset);
    ExpectPoint(offset, 0, 0);

    viewport.SetScale(0.5);
    viewport.GetScaleOffset(scale, offset);
    // At scale 0.5 the image is 960 x 540 in a 1920 x 1080 view. Centring gives (960 - 1920) / 2 =
    // -480 and (540 - 1080) / 2 = -270; a negative offset is a margin.
    ExpectPoint(offset, -480, -270);
    // The image's top-left corner now lies at surface pixel (480, 270).
    ExpectPoint(viewport.MapImageToView(PairF(0, 0)), 0.25, 0.25, 1e-5);
    ExpectPoint(viewport.MapViewToImage(PairF(0.5, 0.5)), 0.5, 0.5, 1e-5);
    int x, y, w, h;
    viewport.GetVisibleRegion(x, y, w, h, scale, offset);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);

    // Zooming about a point keeps the image point under it; the scale is held in [fit, 4].
    viewport.ZoomTo(2.0, PairF(960, 540));
    viewport.GetScaleOffset(scale, offset);
    EXPECT_DOUBLE_EQ(scale.value, 2.0);
    // Before the zoom, surface x = 960 showed image pixel (960 - 480) / 0.5 = 960. Keeping it
    // there at scale 2 needs the offset 960 * 2 - 960 = 960.
    ExpectPoint(offset, 960, 540);
    viewport.GetVisibleRegion(x, y, w, h, scale, offset);
    EXPECT_EQ(x, 480);
    EXPECT_EQ(y, 270);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 540);
    // Surface x is 0.75 * 1920 = 1440, so the image pixel is (1440 + 960) / 2 = 1200, and 1200 /
    // 1920 = 0.625. The next zoom is centred on this very point, so the answer must not change.
    ExpectPoint(viewport.MapViewToImage(PairF(0.75, 0.75)), 0.625, 0.625, 1e-5);
    viewport.ZoomTo(3.0, PairF(1440, 810));
    ExpectPoint(viewport.MapViewToImage(PairF(0.75, 0.75)), 0.625, 0.625, 1e-5);
    // Zooming about the image's corner: the clamp keeps the view inside the image.
    viewport.ZoomTo(2.0, PairF(0, 0));
    viewport.GetScaleOffset(scale, offset);
    EXPECT_GE(offset.x.value, 0.0);
    EXPECT_GE(offset.y.value, 0.0);
    viewport.ZoomTo(10.0, PairF(-1, -1));
    viewport.GetScaleOffset(scale, offset);
    EXPECT_DOUBLE_EQ(scale.value, 4.0);

    viewport.SetViewSize(PairF(960, 540));
    // The count is still 1 after a second measurement, so neither SetScale nor the ZoomTo calls
    // above notified the callback.
    EXPECT_EQ(changes, 1);
    viewport.SetImageSize(PairF(3840, 2160), false, false);
    EXPECT_EQ(changes, 2);
    // The new image fits at 960 / 3840 = 0.25, and setting it also drops the earlier scale of 4 to
    // this value.
    EXPECT_DOUBLE_EQ(viewport.GetFitScale().value, 0.25);
    viewport.GetScaleOffset(scale, offset);
    EXPECT_DOUBLE_EQ(scale.value, 0.25);
    viewport.ToggleFit(PairF(-1, -1));  // not at 1: to 1 around the centre
    viewport.GetScaleOffset(scale, offset);
    EXPECT_DOUBLE_EQ(scale.value, 1.0);
    viewport.ToggleFit(PairF(-1, -1));  // at 1: fit
    viewport.GetScaleOffset(scale, offset);
    EXPECT_DOUBLE_EQ(scale.value, 0.25);
}

}  // namespace
