/*
 * Drives the crop rectangle as a mouse would and checks the geometry that results. A rectangle is
 * filled from margins, StartFix decides from the press point whether a handle, a rotation or a
 * move begins, Fix applies each pointer position and EndFix closes the edit and hands back the
 * starting state. Positions and sizes are fractions of the canvas with y pointing up, while ratios
 * and angles are measured in pixels. The rotation is held negated, so tests convert its sign when
 * they compare. The cover size and the ray helper are checked on their own.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "LogLines.h"
#include "src/effects/geometry/Cropper/CropperRect.h"
#include "src/foundation/utils/Geometry.h"

namespace {

// For values that are exact apart from floating-point rounding; it is far below one pixel of any
// canvas used here.
constexpr double kEps = 1e-9;

// A rectangle on a canvas of that size, filled from its centre and size.
CropperRect MakeRect(int wc, int hc, const PairF& centre, const PairF& size, double ratio = 0.0,
                     double rotation = 0.0) {
    CropperRect rect;
    // Margins are distances from the canvas sides, and y points up, so the top margin is what
    // remains above the upper edge. A centre y of 0.85 with height 0.2 gives a top margin of 0.05
    // and a bottom margin of 0.75.
    const double l = centre.x.value - size.x.value / 2, r = 1.0 - (centre.x.value + size.x.value / 2);
    const double t = 1.0 - (centre.y.value + size.y.value / 2), b = centre.y.value - size.y.value / 2;
    // A ratio of 0 leaves width and height free of each other. The rotation is passed with the
    // setting's sign, and the rectangle stores the opposite.
    rect.UpdateFromMargins(ValueKey(l), ValueKey(r), ValueKey(t), ValueKey(b), ValueKey(ratio),
                           ValueKey(rotation), CanvasInfo(wc, hc, ValueKey(1.0)));
    return rect;
}

void ExpectGeometry(const CropperRect& rect, double cx, double cy, double w, double h, double eps,
                    const char* what) {
    const Rect2DInfo info = rect.GetInfo();
    EXPECT_NEAR(info.centreX.value, cx, eps) << what;
    EXPECT_NEAR(info.centreY.value, cy, eps) << what;
    EXPECT_NEAR(info.sizeW.value, w, eps) << what;
    EXPECT_NEAR(info.sizeH.value, h, eps) << what;
}

// One drag from a handle: press on it, one move, release.
void DragHandle(CropperRect& rect, int handle, const PairF& to) {
    MouseShape shape;
    // The press lands exactly on the anchor, and the next checks prove that this handle was taken
    // and not a neighbour. A failed assertion only leaves this helper, so the caller's own checks
    // still run.
    ASSERT_TRUE(rect.StartFix(rect.Anchor(handle).position, 0, shape));
    ASSERT_TRUE(rect.Started()->handle) << handle;
    ASSERT_EQ(rect.Started()->handle->type, handle);
    ASSERT_TRUE(rect.Fix(to, shape));
    std::shared_ptr<Rect2DInfo> start;
    rect.EndFix(to, shape, start);
}

// A point at `degrees` about the centre, measured on the canvas's pixel proportions.
PairF AtAngle(const PairF& centre, double degrees, double radius, double aspect) {
    // Dividing x by the aspect makes the path a circle in pixels: on 1920x1080 a radius of 0.3 is
    // 0.16875 x 1920 = 324 pixels across and 0.3 x 1080 = 324 pixels up.
    const double a = degrees * kPi / 180.0;
    return PairF(centre.x.value + std::cos(a) * radius / aspect, centre.y.value + std::sin(a) * radius);
}

TEST(CropperRect, MarginsToRectangleAndBack) {
    struct Case {
        double l, r, t, b;
        double cx, cy, w, h;
    };
    const Case cases[] = {
        {0.1, 0.2, 0.3, 0.4, 0.45, 0.55, 0.7, 0.3},   {0.0, 0.0, 0.0, 0.0, 0.5, 0.5, 1.0, 1.0},
        {0.6, 0.6, 0.0, 0.0, 0.6, 0.5, 0.0, 1.0},  // overlapping pair: the right edge sits on the left one
        {0.0, 0.0, 0.7, 0.5, 0.5, 0.5, 1.0, 0.0},  // top below bottom
        {0.25, 0.0, 0.0, 0.0, 0.625, 0.5, 0.75, 1.0},
    };
    // The first case puts the sides at 0.1 and 0.8, so the centre is 0.45 and the width 0.7. With
    // 0.6 and 0.6 the right side would fall at 0.4, left of the left one, and is put on 0.6 with
    // width 0.
    for (const Case& c : cases) {
        PairF centre, size;
        CropperRect::MarginsToRect(ValueKey(c.l), ValueKey(c.r), ValueKey(c.t), ValueKey(c.b), centre, size);
        EXPECT_NEAR(centre.x.value, c.cx, kEps);
        EXPECT_NEAR(centre.y.value, c.cy, kEps);
        EXPECT_NEAR(size.x.value, c.w, kEps);
        EXPECT_NEAR(size.y.value, c.h, kEps);
        // Margins that add up to more than 1 were collapsed to size 0, so the originals cannot be
        // recovered from the rectangle.
        if (c.l + c.r <= 1.0 && c.t + c.b <= 1.0) {
            const CropperRect::Margins m = CropperRect::CropMarginsFromRect(centre, size);
            EXPECT_NEAR(m.left.value, c.l, kEps);
            EXPECT_NEAR(m.right.value, c.r, kEps);
            EXPECT_NEAR(m.top.value, c.t, kEps);
            EXPECT_NEAR(m.bottom.value, c.b, kEps);
        }
    }
    // The rotation is stored negated and given back with the setting's sign.
    CropperRect rect = MakeRect(1920, 1080, PairF(0.5, 0.5), PairF(1.0, 1.0), 0.0, 30.0);
    EXPECT_NEAR(rect.rotate.value, -30.0, kEps);
    EXPECT_NEAR(rect.RotationValue().value, 30.0, kEps);
}

TEST(CropperRect, RatioKeepingDragsOnAFullHdCanvas) {
    struct Case {
        const char* what;
        double ratio;
        PairF centre, size;
        int handle;
        PairF to;
        double cx, cy, w, h;  // pixels
    };
    // In the top-right case the square spans 760 to 1160 and 340 to 740. The pointer is held to
    // the canvas, leaving 1160 pixels to the right and 740 upwards; the smaller wins, so the
    // square is 740 wide and its centre is (760 + 370, 340 + 370).
    const double s = 400.0;  // a 400-pixel square
    // An edge drag keeps the opposite edge and grows the other direction around the centre. In the
    // clamped case the left side stays at 768 and the pointer is at 1440, so both sizes become
    // 672; around y = 918 the top would reach 1254, so the rectangle slides down until its top is
    // at 1080 and its centre at 744.
    const Case cases[] = {
        {"right edge to the middle", 16.0 / 9.0, PairF(0.5, 0.5), PairF(1.0, 1.0), 3, PairF(0.5, 0.5), 480,
         540, 960, 540},
        {"right edge, top clamped", 1.0, PairF(0.5, 0.85), PairF(0.2, 0.2), 3, PairF(0.75, 0.85), 1104, 744,
         672, 672},
        {"right edge, height limited", 1.0, PairF(0.5, 0.5), PairF(1.0, 1.0), 3, PairF(1.0, 0.5), 540, 540,
         1080, 1080},
        {"left edge past the right one", 1.0, PairF(0.5, 0.5), PairF(0.25, 0.25), 2, PairF(0.9, 0.5), 1200,
         540, 0, 0},
        {"top edge down", 16.0 / 9.0, PairF(0.5, 0.5), PairF(1.0, 1.0), 0, PairF(0.5, 0.5), 960, 270, 960,
         540},
        {"top-right corner beyond the canvas", 1.0, PairF(0.5, 0.5), PairF(s / 1920, s / 1080), 6,
         PairF(1.2, 1.3), 1130, 710, 740, 740},
        {"bottom-left corner onto its opposite", 1.0, PairF(0.5, 0.5), PairF(s / 1920, s / 1080), 5,
         PairF(0.9, 0.9), 1160, 740, 0, 0},
    };
    for (const Case& c : cases) {
        CropperRect rect = MakeRect(1920, 1080, c.centre, c.size, c.ratio);
        DragHandle(rect, c.handle, c.to);
        ExpectGeometry(rect, c.cx / 1920, c.cy / 1080, c.w / 1920, c.h / 1080, 1e-9, c.what);
    }
}

TEST(CropperRect, FreeResizeHasADeadZoneAndStopsAtWidthZero) {
    struct Case {
        int wc, hc;
        double pixels;
        bool moves;
    };
    // The dead zone grows with the canvas: it ends between 2 and 3 pixels at 1920 wide, between 4
    // and 5 at 3840, and between 1 and 2 at 640.
    const Case cases[] = {{1920, 1080, 2.0, false}, {1920, 1080, 3.0, true}, {1920, 1080, -2.0, false},
                          {3840, 2160, 4.0, false}, {3840, 2160, 5.0, true}, {640, 480, 1.0, false},
                          {640, 480, 2.0, true}};
    for (const Case& c : cases) {
        CropperRect rect = MakeRect(c.wc, c.hc, PairF(0.5, 0.5), PairF(0.5, 0.5));
        // The right edge starts at 0.75 and positive pixels pull it inwards. Three pixels give x =
        // 0.7484375, so the width becomes 0.4984375 while the left edge stays at 0.25.
        const double x = 0.75 - c.pixels / c.wc;
        DragHandle(rect, 3, PairF(x, 0.5));
        const double right = c.moves ? x : 0.75;
        ExpectGeometry(rect, (0.25 + right) / 2, 0.5, right - 0.25, 0.5, 1e-9, "dead zone");
    }
    // The left edge dragged past the right one stops on it; the top past the bottom likewise.
    CropperRect rect = MakeRect(1920, 1080, PairF(0.5, 0.5), PairF(0.5, 0.5));
    DragHandle(rect, 2, PairF(0.95, 0.5));
    ExpectGeometry(rect, 0.75, 0.5, 0.0, 0.5, 1e-9, "left past right");
    rect = MakeRect(1920, 1080, PairF(0.5, 0.5), PairF(0.5, 0.5));
    DragHandle(rect, 4, PairF(-0.2, 0.1));  // top-left corner: left to the canvas edge, top onto the bottom
    ExpectGeometry(rect, 0.375, 0.25, 0.75, 0.0, 1e-9, "corner past the bottom");
}

TEST(CropperRect, RotationSnapsAndKeepsWholeTurns) {
    struct Case {
        double startRotate;  // `rotate`, the negated setting value
        double turn;
        double expected;
    };
    // Angles close to a quarter turn snap to it: 2.5 degrees off still snaps, 3 degrees off does
    // not. The turn is taken the short way round, so 200 becomes -160 and 268.5 becomes -91.5 and
    // then -90. Whole turns already in the start value stay, so 725 and 10 make 735.
    const Case cases[] = {{0, 88, 90},     {0, 5, 5},   {0, 358, 0},    {0, 2.5, 0},       {0, 178, 180},
                          {0, 268.5, -90}, {0, 93, 93}, {725, 10, 735}, {-30, -100, -130}, {0, 200, -160}};
    const double aspect = 1920.0 / 1080.0;
    for (const Case& c : cases) {
        CropperRect rect = MakeRect(1920, 1080, PairF(0.5, 0.5), PairF(0.2, 0.2), 0.0, -c.startRotate);
        MouseShape shape;
        // The press is 324 pixels right of the centre, while the rectangle reaches only 192, so it
        // falls outside and starts a rotation.
        const PairF press = AtAngle(PairF(0.5, 0.5), 0.0, 0.3, aspect);
        ASSERT_TRUE(rect.StartFix(press, 0, shape));
        ASSERT_TRUE(rect.Started()->startAngle);
        EXPECT_EQ(shape.shape, 14);
        const Rect2DInfo before = rect.GetInfo();
        ASSERT_TRUE(rect.Fix(AtAngle(PairF(0.5, 0.5), c.turn, 0.3, aspect), shape));
        EXPECT_NEAR(rect.rotate.value, c.expected, 1e-6) << c.startRotate << " turned " << c.turn;
        const Rect2DInfo after = rect.GetInfo();
        // Exact equality is meant: a rotation must not touch the centre or the size, not even by
        // rounding.
        EXPECT_EQ(after.centreX.value, before.centreX.value);
        EXPECT_EQ(after.sizeW.value, before.sizeW.value);
        std::shared_ptr<Rect2DInfo> start;
        // No case starts at 99, so the value shows whether EndFix filled it in.
        ValueKey startRotation(99.0);
        // EndFix gets the press point here and still reports a change, also for turns that snapped
        // back to 0. Neither the point passed in nor an equal final angle makes the edit count as
        // unchanged.
        EXPECT_TRUE(rect.EndFix(press, shape, start, &startRotation));
        EXPECT_NEAR(startRotation.value, -c.startRotate, kEps)
            << "the start rotation, with the setting's sign";
        ASSERT_NE(start, nullptr);
        EXPECT_NEAR(start->sizeW.value, 0.2, kEps);
    }
}

TEST(CropperRect, MovesStayOnTheCanvas) {
    struct Case {
        PairF to;
        double cx, cy;
    };
    // Half the size is 0.1, so the centre can travel from 0.1 to 0.9 in both directions. The press
    // is on the centre, which therefore follows the pointer without an offset.
    const Case cases[] = {
        {PairF(0.95, 0.5), 0.9, 0.5},  // stops with its right side at 1
        {PairF(0.5, 0.0), 0.5, 0.1},   // stops with its bottom at 0
        {PairF(-1.0, 2.0), 0.1, 0.9},  {PairF(0.5 + 1.0 / 1920, 0.5), 0.5, 0.5},  // inside the dead zone
        {PairF(0.6, 0.45), 0.6, 0.45},
    };
    for (const Case& c : cases) {
        CropperRect rect = MakeRect(1920, 1080, PairF(0.5, 0.5), PairF(0.2, 0.2));
        MouseShape shape;
        // A press inside, away from the handles, starts a move: shape 15, with neither a handle
        // nor a start angle recorded.
        ASSERT_TRUE(rect.StartFix(PairF(0.5, 0.5), 0, shape));
        EXPECT_EQ(shape.shape, 15);
        EXPECT_FALSE(rect.Started()->handle);
        EXPECT_FALSE(rect.Started()->startAngle);
        rect.Fix(c.to, shape);
        ExpectGeometry(rect, c.cx, c.cy, 0.2, 0.2, 1e-9, "move");
    }
}

TEST(CropperRect, FixWithoutAStartAndRefreshesDuringAFix) {
    CropperRect rect = MakeRect(1920, 1080, PairF(0.5, 0.5), PairF(0.5, 0.5), 1.0, 10.0);
    MouseShape shape;
    // An arbitrary shape that must survive: without a started edit, Fix and EndFix change neither
    // it nor the start pointer.
    shape.shape = 7;
    std::shared_ptr<Rect2DInfo> start;
    EXPECT_FALSE(rect.Fix(PairF(0.2, 0.2), shape));
    EXPECT_FALSE(rect.EndFix(PairF(0.2, 0.2), shape, start));
    EXPECT_EQ(start, nullptr);
    EXPECT_EQ(shape.shape, 7);

    ASSERT_TRUE(rect.StartFix(PairF(0.5, 0.5), 0, shape));
    // Taken over, these margins would give a size of 0.4, a ratio of 0 and a rotation of -45.
    // While an edit runs the rectangle belongs to the mouse, so all of them are dropped.
    rect.UpdateFromMargins(ValueKey(0.3), ValueKey(0.3), ValueKey(0.3), ValueKey(0.3), ValueKey(0.0),
                           ValueKey(45.0), CanvasInfo(1920, 1080, ValueKey(1.0)));
    ExpectGeometry(rect, 0.5, 0.5, 0.5, 0.5, kEps, "refresh ignored");
    EXPECT_EQ(rect.ratio.value, 1.0);
    EXPECT_EQ(rect.rotate.value, -10.0);
    // Back on its press point the edit reads as unchanged.
    rect.Fix(PairF(0.7, 0.7), shape);
    rect.Fix(PairF(0.5, 0.5), shape);
    EXPECT_FALSE(rect.EndFix(PairF(0.5, 0.5), shape, start));
    EXPECT_FALSE(rect.Fix(PairF(0.6, 0.6), shape));
    EXPECT_FALSE(rect.IsFixing());

    LogLines log;
    rect.StartFix(PairF(0.5, 0.5), 0, shape);
    // A second press without a release logs one warning and starts afresh from the new point, as
    // the start point of 0.6 shows.
    rect.StartFix(PairF(0.6, 0.5), 0, shape);
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "Repeated calls for CropperRect::StartFix."), 1);
    EXPECT_EQ(rect.Started()->startPoint.x.value, 0.6);
}

TEST(CropperRect, HandlesFacingTheMiddleWinWhenBoxesOverlap) {
    struct Case {
        PairF centre;
        int expected;
    };
    const Case cases[] = {
        {PairF(0.2, 0.2), 6}, {PairF(0.2, 0.8), 7}, {PairF(0.8, 0.2), 4}, {PairF(0.8, 0.8), 5}};
    for (const Case& c : cases) {
        // At 4 by 4 pixels the handle boxes all cover the centre, so several match. The corner
        // facing the canvas middle wins, as there is room to pull that way: near the bottom left
        // it is the top-right one, 6.
        CropperRect rect = MakeRect(1920, 1080, c.centre, PairF(4.0 / 1920, 4.0 / 1080));
        MouseShape shape;
        EXPECT_EQ(rect.HitTest(c.centre, shape, false).type, c.expected);
        // Shapes 14 and 15 belong to rotating and moving, which must not win over a handle here.
        EXPECT_NE(shape.shape, 14);
        EXPECT_NE(shape.shape, 15);
    }
}

TEST(CropperRect, CoverSizeAtRightAndOddAngles) {
    const double wc = 1920, hc = 1080;
    struct Case {
        double rotate;
        double k;
    };
    // A quarter turn lays the 1920 side along the 1080 one, so the image must grow by 1920 / 1080
    // = 1.778; a half turn needs no growth.
    const Case right[] = {
        {0, 1.0},  {180, 1.0}, {90, 1.7777777777777777}, {-90, 1.7777777777777777}, {270, 1.7777777777777777},
        {360, 1.0}};
    for (const Case& c : right) {
        CropperRect rect = MakeRect(1920, 1080, PairF(0.5, 0.5), PairF(1, 1), 0.0, -c.rotate);
        const PairF cover = rect.CoverSize();
        EXPECT_NEAR(cover.x.value, c.k, 1e-12) << c.rotate;
        EXPECT_NEAR(cover.y.value, c.k, 1e-12) << c.rotate;
    }
    for (double degrees : {30.0, -30.0, 45.0, 12.5, 100.0}) {
        CropperRect rect = MakeRect(1920, 1080, PairF(0.5, 0.5), PairF(1, 1), 0.0, degrees);
        const double a = degrees * kPi / 180.0;
        // The turned canvas's bounding box must fit inside the scaled image.
        const double k = std::max((wc * std::fabs(std::cos(a)) + hc * std::fabs(std::sin(a))) / wc,
                                  (wc * std::fabs(std::sin(a)) + hc * std::fabs(std::cos(a))) / hc);
        const PairF cover = rect.CoverSize();
        EXPECT_NEAR(cover.x.value, k, 1e-9) << degrees;
        EXPECT_NEAR(cover.y.value, k, 1e-9) << degrees;
        const MvpMatrices mvp = rect.SourceMvp();
        // The angle is negated here because the matrix is built from the stored rotation, not from
        // the setting's value.
        const MvpMatrices expected = ComputeMvp(CanvasInfo(1920, 1080, ValueKey(1.0)), PairF(0.5, 0.5), cover,
                                                DegreesToRadians(ValueKey(-degrees)), false);
        ASSERT_TRUE(mvp.valid);
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(mvp.GetTransform().m[i], expected.GetTransform().m[i]);
    }
}

TEST(MinRayHitRatio, RaisesOnlyForSegmentsTheRayReaches) {
    ValueKey ratio(1.0);
    // The ray runs from the origin to the first point, and the ratio is its length over the
    // distance to the hit: it meets x = 1 at half its length, so 1 / 0.5 = 2. The result only ever
    // rises, which lets one variable collect the largest over several segments.
    MinRayHitRatio(PairF(2.0, 0.0), PairF(1.0, -1.0), PairF(1.0, 1.0), ratio);  // hit at half way
    EXPECT_NEAR(ratio.value, 2.0, 1e-12);
    MinRayHitRatio(PairF(4.0, 0.0), PairF(1.0, -1.0), PairF(1.0, 1.0), ratio);  // a larger ratio
    EXPECT_NEAR(ratio.value, 4.0, 1e-12);
    MinRayHitRatio(PairF(3.0, 0.0), PairF(1.0, -1.0), PairF(1.0, 1.0), ratio);  // smaller: kept
    EXPECT_NEAR(ratio.value, 4.0, 1e-12);
    ValueKey untouched(1.0);
    // The ray ends at 0.5 and the segment stands at x = 1, so there is no hit and the ratio keeps
    // its starting 1.
    MinRayHitRatio(PairF(0.5, 0.0), PairF(1.0, -1.0), PairF(1.0, 1.0), untouched);  // the ray stops short
    MinRayHitRatio(PairF(2.0, 0.0), PairF(1.0, 1.0), PairF(1.0, 2.0), untouched);   // passes beside it
    MinRayHitRatio(PairF(2.0, 0.0), PairF(0.0, 1.0), PairF(3.0, 1.0), untouched);   // parallel
    EXPECT_EQ(untouched.value, 1.0);
}

}  // namespace
