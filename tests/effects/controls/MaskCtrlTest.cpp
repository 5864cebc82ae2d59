// The mask controller and its shape handlers over a real mask effect whose layers carry each kind's
// settings: hit codes and cursors, hover hints, presses that are not taken, selecting another mask by
// its shape, snapping, the drag rules of each shape, and the geometry functions.

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "MaskTestSupport.h"
#include "src/effects/mask/controls/GLMaskCtrlDispatch.h"
#include "src/effects/mask/controls/MaskCycle.h"
#include "src/effects/mask/controls/MaskDoubleLine.h"
#include "src/effects/mask/controls/MaskGeometry.h"
#include "src/effects/mask/controls/MaskOneLine.h"
#include "src/effects/mask/controls/MaskQuad.h"

using namespace edittest;
using namespace masktest;

namespace {

// Mask space runs from 0 to 1 up the canvas and from 0 to kA across it, so a length means the same
// in both directions and one pixel is 1 / 1080.
constexpr float kA = 1920.0f / 1080.0f;

// The viewport point of a mask-space point (the canvas fills the view).
PairF View(const FloatPoint& q) {
    return P(q.x / kA, q.y);
}

// Runs without a painter, since hit tests and drags need no GL. `scene` is built from `rec`, so
// `rec` has to be declared before it.
class MaskCtrlTest : public ::testing::Test {
protected:
    MaskCtrlTest() : scene(rec) {}
    // Takes handle positions from the controller's own geometry, for the values passed in and not
    // for the live mask, so the result does not follow a drag. Index 0 is the rotate handle, 2 to
    // 5 are the sides and 6 to 9 the corners.
    MaskQuad::Handles QuadHandles(const ShapeValues& v) {
        MaskShape s;
        s.x = v.x, s.y = v.y, s.w = v.w, s.h = v.h, s.angle = v.angle, s.scale = v.scale;
        return MaskQuad::ComputeHandles(s, kA, 1920.0f, 1080.0f);
    }
    std::vector<std::string> Texts(const std::vector<ControllerHint>& hints) {
        std::vector<std::string> texts;
        for (const auto& h : hints) texts.push_back(h.text);
        return texts;
    }

    RecordingHost rec;
    MaskScene scene;
};

}  // namespace

TEST_F(MaskCtrlTest, AQuadsHandlesGiveTheirCodesAndCursors) {
    const ShapeValues v;
    scene.Add(2, v);
    GLMaskCtrl* control = scene.Bind();
    ASSERT_NE(control, nullptr);
    // The default quad is centred and half the canvas in size, so its right side lies at 0.5 +
    // 0.25 = 0.75.
    const MaskQuad::Handles h = QuadHandles(v);
    EXPECT_NEAR(h[3].x, 0.75f * kA, 1e-6);
    EXPECT_NEAR(h[3].y, 0.5f, 1e-6);
    EXPECT_NEAR(h[5].x, 0.5f * kA, 1e-6);
    EXPECT_NEAR(h[5].y, 0.25f, 1e-6);
    // Indexed by hit code. Opposite sides share a cursor, codes 3 and 5 as well as 4 and 6, and so
    // do opposite corners, 7 with 10 and 8 with 9.
    const int cursors[13] = {1, 7, 13, 4, 3, 4, 3, 6, 5, 5, 6, 7, 1};
    for (int code = 0; code <= 12; ++code)
        EXPECT_EQ(control->ActiveHandler()->CursorFor(code), cursors[code]);
    // Handle index -> code, and the cursor a hover there shows.
    const int codes[10] = {2, 1, 5, 3, 6, 4, 7, 8, 9, 10};
    // Handle order is not code order: index 2, the left side, gives code 5, and index 3, the right
    // side, gives code 3. Index 1 is left out. The hover goes through the host and so also covers
    // the way from a viewport point to the cursor.
    for (int i : {0, 2, 3, 4, 5, 6, 7, 8, 9}) {
        EXPECT_EQ(control->ActiveHandler()->HitTest(h[i]), codes[i]) << "handle " << i;
        EXPECT_EQ(rec.host.mouseMove(View(h[i]), 0, 0).shape, cursors[codes[i]]) << "handle " << i;
    }
    EXPECT_EQ(control->ActiveHandler()->HitTest({0.6f * kA, 0.6f}), 1);
    EXPECT_EQ(control->ActiveHandler()->HitTest({0.1f, 0.1f}), 0);
}

TEST_F(MaskCtrlTest, AnOvalQuadIsHitInsideItsOvalOnly) {
    scene.Add(2, {}, true);
    GLMaskCtrl* control = scene.Bind();
    // The inside of an oval has its own code, 11, where a plain quad answers 1.
    EXPECT_EQ(control->ActiveHandler()->HitTest({0.55f * kA, 0.55f}), 11);
    // Inside the box but outside the inscribed oval: a box corner region.
    EXPECT_EQ(control->ActiveHandler()->HitTest({0.72f * kA, 0.72f}), 0);
    // IsOnShape takes viewport points while HitTest takes mask-space ones. The second point is
    // 0.22 / 0.25 = 0.88 of the half axis out both ways, and 0.88² + 0.88² = 1.55 is more than 1,
    // so it lies outside the oval though inside the box.
    EXPECT_TRUE(control->IsOnShape(View({0.55f * kA, 0.55f})));
    EXPECT_FALSE(control->IsOnShape(View({0.72f * kA, 0.72f})));
}

TEST_F(MaskCtrlTest, HoveringTheRotateHandleSendsItsHintOnce) {
    const ShapeValues v;
    scene.Add(2, v);
    scene.Bind();
    const FloatPoint h0 = QuadHandles(v)[0];
    EXPECT_EQ(rec.host.mouseMove(View(h0), 0, 0).shape, 13);
    // About one pixel further, still on the handle: the code stays the same, so no second hint
    // goes out.
    rec.host.mouseMove(View({h0.x + 0.001f, h0.y}), 0, 0);
    ASSERT_EQ(rec.hints.size(), 1u);
    EXPECT_EQ(Texts(rec.hints[0]), std::vector<std::string>{"Rotate with rotation"});
    // Leaving the handle for the inside changes the code from 2 to 1, which sends the next hint.
    rec.host.mouseMove(View({0.6f * kA, 0.6f}), 0, 0);
    ASSERT_EQ(rec.hints.size(), 2u);
    EXPECT_EQ(Texts(rec.hints[1]), std::vector<std::string>{"Move"});
}

TEST_F(MaskCtrlTest, PressesTheControllerDoesNotTake) {
    scene.Add(2, {});
    GLMaskCtrl* control = scene.Bind();
    MouseShape shape;
    // A right press during a drag is not taken and leaves the drag as it is.
    ASSERT_TRUE(control->mousePress(View({0.6f * kA, 0.6f}), 1, 0, shape));
    EXPECT_EQ(control->GetHitCode(), 1);
    EXPECT_FALSE(control->mousePress(View({0.6f * kA, 0.6f}), 2, 0, shape));
    EXPECT_EQ(control->GetHitCode(), 1);
    EXPECT_TRUE(control->IsPressed());
    // During the drag only the left button moves it.
    EXPECT_FALSE(control->mouseMove(View({0.62f * kA, 0.6f}), 0, 0, shape));
    EXPECT_FALSE(control->mouseMove(View({0.62f * kA, 0.6f}), 2, 0, shape));
    EXPECT_FALSE(control->mouseMove(View({0.62f * kA, 0.6f}), 4, 0, shape));
    // Read before the left-button move below, to show that the three refused moves changed
    // nothing.
    EXPECT_NEAR(scene.mask->GetSelectedMask()->GetSetting<PixPos>(0)->GetValue(TimeKey(0.0)).x, 0.5f, 1e-6);
    EXPECT_TRUE(control->mouseMove(View({0.62f * kA, 0.6f}), 1, 0, shape));
    EXPECT_TRUE(control->mouseRelease(View({0.62f * kA, 0.6f}), 1, 0, shape));
    // The whole drag makes one command, pushed by the release.
    EXPECT_EQ(rec.history.size(), 1u);

    // An empty place on the canvas is not taken and chooses no block; outside the canvas a block is chosen.
    const int renders = rec.renders;
    EXPECT_FALSE(control->mousePress(View({0.05f * kA, 0.05f}), 1, 0, shape));
    // Compared with a count taken after the drag, so that renders caused by the drag do not
    // matter.
    EXPECT_EQ(rec.renders, renders);
    // Still returns false: choosing a block shows only as one more render.
    EXPECT_FALSE(control->mousePress(P(-0.1, 0.5), 1, 0, shape));
    EXPECT_EQ(rec.renders, renders + 1);
}

TEST_F(MaskCtrlTest, APressOnAnotherMasksShapeSelectsItAndStartsItsDrag) {
    // Covers 0.15 to 0.35 of the width, so the press at 0.75 can only meet the circle.
    auto quad = scene.Add(2, {0.25f, 0.5f, 0.2f, 0.2f});
    ShapeValues circle;
    circle.x = 0.75f;
    circle.value = 20.0f;
    auto cycle = scene.Add(3, circle);
    // Selects the quad explicitly, so the press has a selection to change.
    scene.mask->SelectMask(0);
    GLMaskCtrl* control = scene.Bind();
    // Another mode of the host selects nothing.
    rec.host.SetMode(1);
    MouseShape shape;
    EXPECT_FALSE(control->mousePress(View({0.75f * kA, 0.5f}), 1, 0, shape));
    EXPECT_EQ(scene.mask->GetSelectedIndex(), 0);
    rec.host.SetMode(0);
    // A single press both selects the circle and starts its move, without a second click.
    EXPECT_TRUE(control->mousePress(View({0.75f * kA, 0.5f}), 1, 0, shape));
    EXPECT_EQ(scene.mask->GetSelectedIndex(), 1);
    EXPECT_EQ(control->GetHitCode(), 1);
    EXPECT_EQ(shape.shape, 7);
    control->mouseMove(View({0.8f * kA, 0.45f}), 1, 0, shape);
    control->mouseRelease(View({0.8f * kA, 0.45f}), 1, 0, shape);
    // The press was on the centre, so the centre follows the pointer exactly.
    EXPECT_NEAR(cycle->Centre().x, 0.8f, 1e-5);
    EXPECT_NEAR(cycle->Centre().y, 0.45f, 1e-5);
    EXPECT_NEAR(quad->Centre().x, 0.25f, 1e-6);
    // The change of selection pushes no command of its own; the one here is the move.
    EXPECT_EQ(rec.history.size(), 1u);
}

TEST_F(MaskCtrlTest, ASingleMaskNeverChangesTheSelection) {
    scene.Add(2, {});
    // Nothing is selected, and the press lands in the middle of the only mask. It is still not
    // taken, and the selection stays at -1.
    scene.mask->SelectMask(-1);
    GLMaskCtrl* control = scene.Bind();
    MouseShape shape;
    EXPECT_FALSE(control->mousePress(View({0.5f * kA, 0.5f}), 1, 0, shape));
    EXPECT_EQ(scene.mask->GetSelectedIndex(), -1);
    EXPECT_TRUE(rec.history.empty());
}

TEST_F(MaskCtrlTest, SnappingPullsAMoveOntoTheCentreLine) {
    auto quad = scene.Add(2, {0.3f, 0.3f, 0.2f, 0.2f});
    GLMaskCtrl* control = scene.Bind();
    // Five pixels of canvas height, about 0.0046 in mask space.
    EXPECT_FLOAT_EQ(control->ActiveHandler()->SnapThreshold(), 5.0f / 1080.0f);
    MouseShape shape;
    // The centre 3 pixels short of the vertical centre line.
    control->mousePress(View({0.3f * kA, 0.3f}), 1, 0, shape);
    // Three pixels are 0.0028, inside the threshold, so x jumps to the guide while the pointer
    // stays short of it.
    control->mouseMove(View({0.5f * kA - 3.0f / 1080.0f, 0.3f}), 1, 0, shape);
    EXPECT_NEAR(quad->Centre().x, 0.5f, 1e-5);
    EXPECT_FALSE(control->ActiveHandler()->GuideSegments().empty());
    // Released at the same unsnapped point; the centre must keep its snapped value and not fall
    // back to the pointer.
    control->mouseRelease(View({0.5f * kA - 3.0f / 1080.0f, 0.3f}), 1, 0, shape);
    EXPECT_NEAR(quad->Centre().x, 0.5f, 1e-5);
    // 8 pixels short: no snap.
    control->mousePress(View({0.5f * kA, 0.3f}), 1, 0, shape);
    control->mouseMove(View({0.4f * kA - 8.0f / 1080.0f, 0.3f}), 1, 0, shape);
    control->mouseRelease(View({0.4f * kA - 8.0f / 1080.0f, 0.3f}), 1, 0, shape);
    // Pressed on the centre, so the grab offset is zero and the centre lands where the pointer
    // does: 0.4 * 1920 - 8 = 760 pixels.
    EXPECT_NEAR(quad->Centre().x * kA, 0.4f * kA - 8.0f / 1080.0f, 1e-5);
}

TEST_F(MaskCtrlTest, QuadSidesFlipAcrossTheFixedSideAndCornersKeepTheAspect) {
    const ShapeValues v{0.5f, 0.5f, 0.4f, 0.2f};
    auto quad = scene.Add(2, v);
    GLMaskCtrl* control = scene.Bind();
    const MaskQuad::Handles h = QuadHandles(v);
    MouseShape shape;
    // The right side dragged 0.2 past the left one.
    ASSERT_TRUE(control->mousePress(View(h[3]), 1, 0, shape));
    EXPECT_EQ(shape.shape, 4);
    // The left side stays fixed and the pointer ends 0.2 to its left, so the new quad lies between
    // them: 0.2 wide, with its centre 0.1 left of the old left side. Size is stored in canvas
    // widths, hence the division by kA below.
    control->mouseMove(View({h[2].x - 0.2f, 0.5f}), 1, 0, shape);
    control->mouseRelease(View({h[2].x - 0.2f, 0.5f}), 1, 0, shape);
    EXPECT_NEAR(quad->Size().w, 0.2f / kA, 1e-5);
    EXPECT_LT(quad->Centre().x * kA, h[2].x);
    EXPECT_NEAR(quad->Centre().x * kA, h[2].x - 0.1f, 1e-5);

    // A corner dragged out in any direction keeps w / h.
    auto other = scene.Add(2, v);
    // The second quad has the values the first one started with, so it is selected and bound again
    // to make the drag act on it.
    scene.mask->SelectMask(1);
    control = scene.Bind();
    ASSERT_TRUE(control->mousePress(View(h[7]), 1, 0, shape));
    EXPECT_EQ(control->GetHitCode(), 8);
    // Deliberately uneven, 0.13 across and 0.02 up: the ratio 0.4 / 0.2 = 2 must hold all the
    // same.
    control->mouseMove(View({h[7].x + 0.13f, h[7].y + 0.02f}), 1, 0, shape);
    control->mouseRelease(View({h[7].x + 0.13f, h[7].y + 0.02f}), 1, 0, shape);
    EXPECT_NEAR(other->Size().w / other->Size().h, 2.0f, 1e-4);
    EXPECT_GT(other->Size().w, 0.4f);
    EXPECT_EQ(rec.history.size(), 2u);
}

TEST_F(MaskCtrlTest, SizesStopAtTwoCanvasWidthsAndACircleAtOneHeight) {
    auto quad = scene.Add(2, {0.5f, 0.5f, 0.4f, 0.2f});
    GLMaskCtrl* control = scene.Bind();
    const MaskQuad::Handles h = QuadHandles({0.5f, 0.5f, 0.4f, 0.2f});
    MouseShape shape;
    control->mousePress(View(h[3]), 1, 0, shape);
    // Far past the canvas, to reach the limit of the width.
    control->mouseMove(View({40.0f, 0.5f}), 1, 0, shape);
    control->mouseRelease(View({40.0f, 0.5f}), 1, 0, shape);
    EXPECT_NEAR(quad->Size().w, 2.0f, 1e-5);

    ShapeValues circle;
    circle.value = 20.0f;
    auto cycle = scene.Add(3, circle);
    scene.mask->SelectMask(1);
    control = scene.Bind();
    // The circle's number is its diameter in percent of the canvas height: 20 gives a radius of
    // 0.1, so this is its right edge.
    const FloatPoint k1{0.5f * kA + 0.1f, 0.5f};
    ASSERT_TRUE(control->mousePress(View(k1), 1, 0, shape));
    EXPECT_EQ(control->GetHitCode(), 3);
    control->mouseMove(View({k1.x + 0.1f, 0.5f}), 1, 0, shape);
    // The fixed side is 0.1 left of the centre and the pointer now 0.2 right of it: 0.3 of the
    // height, or 30.
    EXPECT_NEAR(cycle->Number(1), 30.0, 1e-3) << "diameter from the fixed side, the centre kept";
    EXPECT_NEAR(cycle->Centre().x, 0.5f, 1e-6);
    control->mouseMove(View({k1.x + 5.0f, 0.5f}), 1, 0, shape);
    control->mouseRelease(View({k1.x + 5.0f, 0.5f}), 1, 0, shape);
    EXPECT_NEAR(cycle->Number(1), 100.0, 1e-3);
}

TEST_F(MaskCtrlTest, ALineTurnedOverTheSeamGoesOnPast360) {
    ShapeValues v;
    v.angle = 350.0f;
    auto line = scene.Add(0, v);
    GLMaskCtrl* control = scene.Bind();
    // Gives the place of the rotate handle at an angle, so the drag can be written in degrees. The
    // cast holds because the selected mask is a single line.
    auto handleAt = [&](float angle) {
        MaskShape s;
        s.x = v.x, s.y = v.y, s.angle = angle;
        return dynamic_cast<MaskOneLine*>(control->ActiveHandler())->RotateHandle(s);
    };
    MouseShape shape;
    ASSERT_TRUE(control->mousePress(View(handleAt(350.0f)), 1, 0, shape));
    EXPECT_EQ(control->GetHitCode(), 2);
    control->mouseMove(View(handleAt(355.0f)), 1, 0, shape);
    // The handle is 70 pixels from the point: within 0.01 of an axis its direction is the axis itself.
    control->mouseMove(View(handleAt(9.5f)), 1, 0, shape);
    control->mouseRelease(View(handleAt(9.5f)), 1, 0, shape);
    // Crossing the seam adds a turn: 9.5 + 360. At 9.5 degrees the handle is 70 / 1080 * sin(9.5)
    // = 0.0107 off the axis, just outside the band that would read as the axis itself.
    EXPECT_NEAR(line->AngleAt(1), 369.5f, 0.02) << "rather than 9.5";
}

TEST_F(MaskCtrlTest, ADoubleLineMovesOneSideWhileTheOtherStays) {
    ShapeValues v;
    v.w = 0.2f;  // half-width 0.1 canvas widths
    auto band = scene.Add(1, v);
    GLMaskCtrl* control = scene.Bind();
    const FloatPoint right{0.6f * kA, 0.5f}, left{0.4f * kA, 0.5f};
    MouseShape shape;
    ASSERT_TRUE(control->mousePress(View(left), 1, 0, shape));
    EXPECT_EQ(control->GetHitCode(), 5);
    control->mouseMove(View({0.2f * kA, 0.5f}), 1, 0, shape);
    control->mouseRelease(View({0.2f * kA, 0.5f}), 1, 0, shape);
    // From the fixed right line at 0.6 to the pointer at 0.2 makes a width of 0.4, and the centre
    // lies halfway, at 0.4.
    EXPECT_NEAR(band->Number(1), 0.4, 1e-5);
    EXPECT_NEAR(band->Centre().x, 0.4f, 1e-5) << "the right line stays at 0.6";
    EXPECT_EQ(rec.history.size(), 1u);
    (void)right;
}

TEST_F(MaskCtrlTest, APressAndReleaseInPlacePushNoCommand) {
    auto quad = scene.Add(2, {});
    GLMaskCtrl* control = scene.Bind();
    MouseShape shape;
    control->mousePress(View({0.6f * kA, 0.6f}), 1, 0, shape);
    control->mouseRelease(View({0.6f * kA, 0.6f}), 1, 0, shape);
    EXPECT_TRUE(rec.history.empty());
    // Null means that the release closed the edit which the press had opened.
    EXPECT_EQ(quad->EndContinuousSetting(true), nullptr) << "no edit left open";
    // A cancelled drag keeps nothing either.
    control->mousePress(View({0.6f * kA, 0.6f}), 1, 0, shape);
    control->mouseMove(View({0.7f * kA, 0.6f}), 1, 0, shape);
    // Comes after a real move by 0.1, so the centre has to return to 0.5 and not just stay there.
    control->Cancel();
    EXPECT_NEAR(quad->Centre().x, 0.5f, 1e-6);
    EXPECT_EQ(quad->EndContinuousSetting(true), nullptr);
    EXPECT_TRUE(rec.history.empty());
}

TEST_F(MaskCtrlTest, ADegenerateQuadWritesOnlyNumbers) {
    // The first quad has a scale of zero, the second a width and height of zero. Dividing by
    // either would give infinity or NaN, which would then be stored in the mask.
    for (const ShapeValues& v : {ShapeValues{0.5f, 0.5f, 0.3f, 0.3f, 30.0f, 0.0f, 0.0f},
                                 ShapeValues{0.5f, 0.5f, 0.0f, 0.0f, 30.0f, 0.0f, 1.0f}}) {
        auto quad = scene.Add(2, v);
        // Each round adds a mask beside the earlier one, so the newest is the last index.
        scene.mask->SelectMask(static_cast<int>(scene.mask->GetChildEffects().size()) - 1);
        GLMaskCtrl* control = scene.Bind();
        MouseShape shape;
        ASSERT_TRUE(control->mousePress(View({0.5f * kA, 0.5f}), 1, 0, shape));
        control->mouseMove(View({0.7f * kA, 0.65f}), 1, 0, shape);
        control->mouseRelease(View({0.7f * kA, 0.65f}), 1, 0, shape);
        for (float value :
             {quad->Centre().x, quad->Centre().y, quad->Size().w, quad->Size().h, quad->AngleAt(2)})
            EXPECT_TRUE(std::isfinite(value));
    }
}

TEST_F(MaskCtrlTest, AnUnselectedQuadsRotateHandleIsFoundAtTwoAndAHalfTimesTheRadius) {
    const ShapeValues v{0.3f, 0.6f, 0.2f, 0.2f};
    auto first = scene.Add(2, v);
    GLMaskCtrl* control = scene.Bind();
    const FloatPoint h0 = QuadHandles(v)[0];
    // Sixteen pixels beside the handle miss the normal radius but meet the widened one, and 21
    // pixels miss both. A radius of 8 pixels fits: 2.5 * 8 = 20.
    const FloatPoint aside{h0.x + 16.0f / 1080.0f, h0.y};
    EXPECT_NE(control->ActiveHandler()->HitTest(aside), 2);
    EXPECT_EQ(control->ActiveHandler()->HitForSelection(aside, first, TimeKey(0.0)), 2);
    EXPECT_EQ(control->ActiveHandler()->HitForSelection({h0.x + 21.0f / 1080.0f, h0.y}, first, TimeKey(0.0)),
              0);
}

TEST_F(MaskCtrlTest, EachHandlerHasItsHintTexts) {
    scene.Add(0, {});
    scene.Add(1, {});
    scene.Add(2, {});
    scene.Add(3, {});
    GLMaskCtrl* control = scene.Bind();
    struct Case {
        int kind, code;
        std::vector<std::string> texts;
    };
    // Kinds are 0 line, 1 double line, 2 quad and 3 circle. A code means something else in each: 3
    // resizes a quad or circle, moves the right side of a double line and has no hint for a line.
    // An empty list stands for no hint.
    const Case cases[] = {
        {2, 1, {"Move"}},
        {2, 2, {"Rotate with rotation"}},
        {2, 3, {"Horizontal Resize"}},
        {2, 5, {"Horizontal Resize"}},
        {2, 4, {"Vertical Resize"}},
        {2, 6, {"Vertical Resize"}},
        {2, 7, {"Resize by keep aspect"}},
        {2, 10, {"Resize by keep aspect"}},
        {2, 11, {}},
        {2, 0, {}},
        {3, 1, {"Move"}},
        {3, 2, {"Rotate with rotation"}},
        {3, 3, {"Resize"}},
        {3, 10, {"Resize"}},
        {3, 11, {}},
        {0, 1, {"Move"}},
        {0, 2, {"Rotate with rotation"}},
        {0, 3, {}},
        {1, 1, {"Move"}},
        {1, 2, {"Rotate with rotation"}},
        {1, 3, {"Move Right Side"}},
        {1, 4, {}},
        {1, 5, {"Move Left Side"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Texts(control->HandlerFor(c.kind)->HintsFor(c.code)), c.texts) << c.kind << " " << c.code;
    }
    // An unknown kind still gives a handler that can be called, and it has no hints.
    EXPECT_TRUE(control->HandlerFor(-1)->HintsFor(1).empty());
}

TEST(MaskGeometry, UnwrapAngleKeepsCountingOverTheSeam) {
    struct Case {
        float previous, next, expected;
    };
    // The result is `next` plus whole turns, taken nearest to `previous`: after 725, 20 becomes 20
    // + 720 = 740, and after 0, 350 becomes -10. Angles may therefore pass 360 or fall below zero.
    const Case cases[] = {
        {0, 10, 10}, {0, 350, -10},  {359, 1, 361}, {1, 359, -1},    {360, 10, 370}, {350, 0, 360},
        {10, 0, 0},  {725, 20, 740}, {30, 30, 30},  {-20, 345, -15}, {400, 90, 450},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(UnwrapAngle(c.previous, c.next), c.expected, 1e-3) << c.previous << " " << c.next;
}

TEST(MaskGeometry, AngleClippingProjectionAndSizes) {
    // The second point is the centre. Zero degrees points left, 90 up, 180 right and 270 down.
    EXPECT_FLOAT_EQ(AngleOfPoint({0, 0}, {1, 0}), 0.0f);
    EXPECT_FLOAT_EQ(AngleOfPoint({1, 2}, {1, 0}), 90.0f);
    EXPECT_FLOAT_EQ(AngleOfPoint({2, 0}, {1, 0}), 180.0f);
    EXPECT_FLOAT_EQ(AngleOfPoint({1, -2}, {1, 0}), 270.0f);
    EXPECT_NEAR(AngleOfPoint({0, 1}, {1, 0}), 45.0f, 1e-4);
    EXPECT_NEAR(AngleOfPoint({2, -1}, {1, 0}), 225.0f, 1e-4);
    // A line that misses the canvas has both ends at the origin; one across it ends on its sides.
    const auto [m1, m2] = ClipLineToCanvas({-1.0f, -1.0f}, 0.0f, kA);
    EXPECT_FLOAT_EQ(m1.x, 0.0f);
    EXPECT_FLOAT_EQ(m1.y, 0.0f);
    EXPECT_FLOAT_EQ(m2.x, 0.0f);
    EXPECT_FLOAT_EQ(m2.y, 0.0f);
    const auto [a1, a2] = ClipLineToCanvas({0.5f * kA, 0.25f}, 0.0f, kA);
    EXPECT_NEAR(a1.x, 0.0f, 1e-6);
    EXPECT_NEAR(a1.y, 0.25f, 1e-6);
    EXPECT_NEAR(a2.x, kA, 1e-6);
    const auto [v1, v2] = ClipLineToCanvas({0.5f, 0.5f}, 90.0f, kA);
    EXPECT_NEAR(v1.x, 0.5f, 1e-5);
    // Uses the absolute difference, so either end may come first.
    EXPECT_NEAR(std::fabs(v1.y - v2.y), 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(ProjectOnto({3, 4}, {0, 0}, {1, 0}), 3.0f);
    // The length of the direction does not count: (2, 0) still gives -3, not -6. Points behind the
    // origin are negative, and a zero direction gives 0 instead of a division by zero.
    EXPECT_FLOAT_EQ(ProjectOnto({-3, 4}, {0, 0}, {2, 0}), -3.0f);
    EXPECT_FLOAT_EQ(ProjectOnto({3, 4}, {0, 0}, {0, 0}), 0.0f);
    // The bounds may come in either order; here the larger one is first.
    EXPECT_FLOAT_EQ(ClampBetween(5, 2, -2), 2);
    EXPECT_FLOAT_EQ(ClampBetween(-5, 2, -2), -2);
    // An even size goes up to the next odd one, 8 to 9, while 1.5 * 6 = 9 stays.
    EXPECT_EQ(OddPixelSize(1.0f, 8), 9);
    EXPECT_EQ(OddPixelSize(1.0f, 1), 1);
    EXPECT_EQ(OddPixelSize(1.5f, 6), 9);
    EXPECT_EQ(OddPixelSize(1.25f, 1), 1);
    // The handle radius of the hit test never shrinks below a 500-pixel canvas.
    EXPECT_TRUE(HitHandle({0, 0}, {0.015f, 0}, 200, 200, 1.0f));
    // Counted on 500 pixels, 0.015 is 7.5 pixels and 0.017 is 8.5, so the limit lies between them.
    // On the real 200 pixels this point would be just 3.4 away and would hit.
    EXPECT_FALSE(HitHandle({0, 0}, {0.017f, 0}, 200, 200, 1.0f));
    // The first point is the pivot: (2, 1) lies to its right and a quarter turn brings it below,
    // to (1, 0).
    const FloatPoint turned = RotatePointAbout({1, 1}, {2, 1}, 90.0f);
    EXPECT_NEAR(turned.x, 1.0f, 1e-5);
    EXPECT_NEAR(turned.y, 0.0f, 1e-5) << "a shape angle turns the other way round";
}
