// The shape controller over a real point shape: the axis lock, overlapping points, the outline of a
// two-point shape, scaling about the centre with Ctrl, turning from 0, one command per drag, and the
// centroid and containment tables of the block choice.

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "EditingTestSupport.h"
#include "src/effects/titles/controls/TextShapeCtrl.h"
#include "src/effects/titles/shape/TextShapeEffect.h"
#include "src/model/pluginoptions/PluginOptionsBool.h"
#include "src/model/pluginoptions/PluginOptionsPos.h"
#include "src/effects/titles/plugin/TextResItem.h"
#include "src/effects/titles/plugin/TextResource.h"

using namespace edittest;

namespace {

// Presses, moves and releases go through a recording host to the shape controller, and the tests
// read the resulting points back from the shape effect itself. The base fixture supplies the
// device; Make then builds the shape, adds it to the attribute and makes it active, so a fixture
// test calls it before touching the control. Mouse positions are canvas fractions, while HitTest
// and GetCentre work in a frame space whose x is multiplied by the aspect 1920/1080, so the tests
// convert between the two. A finished drag appears as an entry in the host's history, which is
// counted and undone. The geometry tables call static functions and need no fixture.
class TextShapeCtrlTest : public EffectGLTest {
protected:
    void SetUp() override {
        EffectGLTest::SetUp();
        rec = std::make_unique<RecordingHost>(device->GetPainter());
        block = std::make_shared<ctltest::FakeBlock>();
        attribute = std::make_shared<ctltest::EffectsAttribute>(MediaAttribute::EffectList{});
        attribute->SetOwnerBlock(block.get());
        // The same attribute is stored under a name and under its id, so a lookup by either key
        // ends at the object that holds the shape.
        block->attributes["VideoAttribute"] = attribute;
        block->attributes[attribute->GetId()] = attribute;
        rec->block = block;
    }
    void TearDown() override {
        // The host was built on the device's painter, so it is dropped before the base class
        // teardown. The control pointer is only borrowed from the host and must not be used after
        // this.
        rec.reset();
        shape.reset();
        EffectGLTest::TearDown();
    }
    // A shape of the points (canvas fractions, y up), bound to the controller.
    void Make(const std::vector<std::pair<float, float>>& points, bool closed = true) {
        // The item lives only as long as this call, while the tests read the points much later, so
        // nothing may rely on it once Make has returned.
        TextResItem item;
        item.category = 2;
        auto close = std::make_shared<PluginOptionsBool>();
        close->uuid = "Auto_Close";
        close->value = closed;
        item.options.push_back(close);
        for (const auto& [x, y] : points) {
            // Position options get no uuid here, so their order is what identifies them: entry i
            // of the argument is entry i of GetPoints, which the tests index directly.
            auto point = std::make_shared<PluginOptionsPos>();
            point->value.x = x;
            point->value.y = y;
            item.options.push_back(point);
        }
        auto resource = std::make_shared<TextResource>();
        // No file is read for the shape's content; it comes from the item handed to BuildFromItem.
        resource->SetItem("/nowhere", "shape", "shape.json", 2);
        shape = std::make_shared<TextShapeEffect>(resource, nullptr, TimeKey(10000.0));
        shape->BuildFromItem(&item);
        attribute->AddEffect(shape);
        rec->host.SetActiveEffect(shape, rec->target);
        // The cast gives null when the host made another kind of controller, so this also checks
        // that a shape effect leads to the shape controller.
        control = dynamic_cast<TextShapeCtrl*>(rec->host.GetActiveControl());
        ASSERT_NE(control, nullptr);
        ASSERT_EQ(shape->GetPoints(TimeKey(0.0)).size(), points.size());
    }
    // Each call returns a new vector, so a result saved before a drag keeps the start values for
    // comparison.
    std::vector<PairF> Points() { return shape->GetPoints(TimeKey(0.0)); }
    // The screen point of a canvas point (the canvas is the frame here).
    static PairF At(double x, double y) { return P(x, y); }

    std::unique_ptr<RecordingHost> rec;
    std::shared_ptr<ctltest::FakeBlock> block;
    std::shared_ptr<ctltest::EffectsAttribute> attribute;
    std::shared_ptr<TextShapeEffect> shape;
    TextShapeCtrl* control = nullptr;
};

}  // namespace

TEST_F(TextShapeCtrlTest, ShiftLocksTheAxisOfTheLargerMovementWhateverItsSign) {
    Make({{0.3f, 0.3f}, {0.7f, 0.3f}, {0.5f, 0.8f}});
    // 20 pixels to the left and 1 up: horizontal, so the point keeps its height.
    ASSERT_EQ(rec->host.mousePress(At(0.7, 0.3), 1, 4).shape, 7);
    ASSERT_EQ(control->GetDragMode(), TextShapeCtrl::kPoint);
    rec->host.mouseMove(At(0.7 - 20.0 / 1920, 0.3 + 1.0 / 1080), 1, 4);
    // The movement is compared by size: 20 beats 1 and the lock is 1. Compared with signs, -20
    // would lose to 1 and the point would move vertically.
    EXPECT_EQ(control->GetAxisLock(), 1);
    rec->host.mouseRelease(At(0.7 - 20.0 / 1920, 0.3 + 1.0 / 1080), 1, 4);
    EXPECT_NEAR(Points()[1].x.value, 0.7 - 20.0 / 1920, 1e-5);
    EXPECT_NEAR(Points()[1].y.value, 0.3, 1e-6);
    // 1 pixel across and 20 down: vertical.
    rec->host.mousePress(At(0.5, 0.8), 1, 4);
    rec->host.mouseMove(At(0.5 + 1.0 / 1920, 0.8 - 20.0 / 1080), 1, 4);
    // The mirrored case: +1 across against -20 down must still lock the vertical axis, which is 2.
    EXPECT_EQ(control->GetAxisLock(), 2);
    rec->host.mouseRelease(At(0.5 + 1.0 / 1920, 0.8 - 20.0 / 1080), 1, 4);
    EXPECT_NEAR(Points()[2].x.value, 0.5, 1e-6);
    EXPECT_NEAR(Points()[2].y.value, 0.8 - 20.0 / 1080, 1e-5);
    // Each press starts a new lock and ends in its own command, so two drags give two entries.
    EXPECT_EQ(rec->history.size(), 2u);
}

TEST_F(TextShapeCtrlTest, OfTwoOverlappingPointsTheLaterIsPicked) {
    Make({{0.2f, 0.2f}, {0.6f, 0.6f}, {0.6f, 0.6f}, {0.2f, 0.7f}});
    rec->host.mousePress(At(0.6, 0.6), 1, 0);
    // The indices count from 0, so 2 is the third point, the later one of the pair at (0.6, 0.6).
    EXPECT_EQ(control->GetSelectedPoint(), 2);
    // The target is 96 pixels across and 54 pixels down from the point left behind, so snapping to
    // that point does not disturb the result.
    rec->host.mouseMove(At(0.65, 0.55), 1, 0);
    rec->host.mouseRelease(At(0.65, 0.55), 1, 0);
    EXPECT_NEAR(Points()[1].x.value, 0.6, 1e-6) << "the earlier point stays";
    EXPECT_NEAR(Points()[2].x.value, 0.65, 1e-5);
    EXPECT_NEAR(Points()[2].y.value, 0.55, 1e-5);
}

TEST_F(TextShapeCtrlTest, ATwoPointShapeIsHitOnItsEdge) {
    Make({{0.2f, 0.3f}, {0.6f, 0.3f}}, false);
    // HitTest wants x in frame units, ContainsBlockPoint in canvas fractions: the same place is
    // 0.3 * 1.778 = 0.533 for the first and 0.3 for the second.
    const double aspect = 1920.0 / 1080.0;
    // A quarter along the edge: away from both points and from the centre.
    EXPECT_EQ(control->HitTest(P(0.3 * aspect, 0.3 + 2.0 / 1080)), TextShapeCtrl::kMoveAll);
    EXPECT_EQ(control->HitTest(P(0.3 * aspect, 0.3 + 20.0 / 1080)), TextShapeCtrl::kNone);
    EXPECT_TRUE(control->ContainsBlockPoint(rec->target, shape, P(0.3, 0.3 + 2.0 / 1080)));
    EXPECT_FALSE(control->ContainsBlockPoint(rec->target, shape, P(0.3, 0.35)));
    // This point is exactly on the line through both points but 0.1 of the width past the end, so
    // measuring against the endless line would wrongly accept it.
    EXPECT_FALSE(control->ContainsBlockPoint(rec->target, shape, P(0.7, 0.3))) << "beyond the end";
    // Dragging the edge moves both points.
    rec->host.mousePress(At(0.3, 0.3), 1, 0);
    rec->host.mouseMove(At(0.35, 0.4), 1, 0);
    rec->host.mouseRelease(At(0.35, 0.4), 1, 0);
    // The pointer went by (0.05, 0.1), so the first x goes from 0.2 to 0.25 and the second y from
    // 0.3 to 0.4.
    EXPECT_NEAR(Points()[0].x.value, 0.25, 1e-5);
    EXPECT_NEAR(Points()[1].y.value, 0.4, 1e-5);
    ASSERT_EQ(rec->history.size(), 1u);
    ASSERT_TRUE(rec->history[0]->Undo());
    EXPECT_NEAR(Points()[0].x.value, 0.2, 1e-6);
}

TEST_F(TextShapeCtrlTest, CtrlDraggingAPointScalesAllPointsAboutTheCentre) {
    // A square about (0.5, 0.5) in frame space: x half-width 0.1 canvas heights.
    const float a = 1920.0f / 1080.0f, h = 0.1f;
    // Dividing by the aspect makes the shape square in pixels: 0.1 / 1.778 = 0.05625 of the width
    // and 0.1 of the height are both 108 pixels.
    Make({{0.5f - h / a, 0.4f}, {0.5f + h / a, 0.4f}, {0.5f + h / a, 0.6f}, {0.5f - h / a, 0.6f}});
    const std::vector<PairF> start = Points();
    rec->host.mousePress(At(0.5 + h / a, 0.6), 1, 1);
    // With the pointer on the centre the factor is 0 and all points collapse there. The later
    // outward move can only succeed if it scales the start points, since scaling the collapsed
    // ones would leave them at the centre.
    rec->host.mouseMove(At(0.5, 0.5), 1, 1);
    for (const PairF& p : Points()) {
        EXPECT_NEAR(p.x.value, 0.5, 1e-5);
        EXPECT_NEAR(p.y.value, 0.5, 1e-5);
    }
    // Outward to 1.5 times the start distance: every point 1.5 times as far.
    rec->host.mouseMove(At(0.5 + 1.5 * h / a, 0.65), 1, 1);
    rec->host.mouseRelease(At(0.5 + 1.5 * h / a, 0.65), 1, 1);
    const std::vector<PairF> scaled = Points();
    for (size_t i = 0; i < scaled.size(); ++i) {
        // For the right side this means 0.5 + 1.5 * 0.05625 = 0.584, and for the top 0.5 + 1.5 *
        // 0.1 = 0.65.
        EXPECT_NEAR(scaled[i].x.value - 0.5, 1.5 * (start[i].x.value - 0.5), 1e-5);
        EXPECT_NEAR(scaled[i].y.value - 0.5, 1.5 * (start[i].y.value - 0.5), 1e-5);
    }
    EXPECT_EQ(rec->history.size(), 1u);
}

TEST_F(TextShapeCtrlTest, ATurnStartsAtZeroAndTurnsEveryPointAboutTheCentre) {
    Make({{0.4f, 0.4f}, {0.6f, 0.4f}, {0.5f, 0.6f}});
    const PairF centre = control->GetCentre();
    const double a = 1920.0 / 1080.0;
    // The handle sits 0.1 canvas heights above the centre. Cursor 14 on the press confirms that it
    // was hit, and not the body, which would give 7.
    const PairF handle = P(centre.x.value / a, centre.y.value + 0.1);
    ASSERT_EQ(rec->host.mousePress(handle, 1, 0).shape, 14);
    rec->host.mouseMove(handle, 1, 0);
    EXPECT_FLOAT_EQ(control->GetRotation(), 0.0f);
    const std::vector<PairF> start = Points();
    // The handle a quarter turn over to the left of the centre.
    rec->host.mouseMove(P((centre.x.value - 0.1) / a, centre.y.value), 1, 0);
    // The handle goes from straight up to straight left, a quarter turn against the clock. Angles
    // grow clockwise, so that reads as 270 and not 90.
    EXPECT_NEAR(control->GetRotation(), 270.0f, 0.02);
    rec->host.mouseRelease(P((centre.x.value - 0.1) / a, centre.y.value), 1, 0);
    // Distances from the centre are kept.
    for (size_t i = 0; i < start.size(); ++i) {
        // x is brought to frame units first; in plain canvas fractions a turn would change the
        // distances, because one unit of x is longer than one of y.
        const double before =
            std::hypot(start[i].x.value * a - centre.x.value, start[i].y.value - centre.y.value);
        const double after =
            std::hypot(Points()[i].x.value * a - centre.x.value, Points()[i].y.value - centre.y.value);
        EXPECT_NEAR(after, before, 1e-5);
    }
    // The distances would also be kept if nothing had turned, so the first point has to have moved
    // visibly.
    EXPECT_GT(std::fabs(Points()[0].y.value - start[0].y.value), 0.05);
}

TEST_F(TextShapeCtrlTest, ACancelledDragPutsTheStartPointsBackAndAClickKeepsNoCommand) {
    Make({{0.4f, 0.4f}, {0.6f, 0.4f}, {0.5f, 0.6f}});
    const std::vector<PairF> start = Points();
    rec->host.mousePress(At(0.6, 0.4), 1, 0);
    rec->host.mouseMove(At(0.7, 0.3), 1, 0);
    control->Cancel();
    // The comparison is exact, so the start values must come back as they were and not be computed
    // back from the moved ones.
    EXPECT_EQ(Points(), start);
    EXPECT_EQ(shape->EndControl(true), nullptr) << "an edit was left open";
    // This second press also shows that the controller accepts a new drag after a cancel.
    rec->host.mousePress(At(0.6, 0.4), 1, 0);
    rec->host.mouseRelease(At(0.6, 0.4), 1, 0);
    EXPECT_TRUE(rec->history.empty());
}

TEST(TextShapeCtrlGeometry, CentroidAndContainmentTables) {
    struct Centroid {
        std::vector<PairF> points;
        PairF expected;
    };
    // An empty list gives (-1, -1). The L shape shows that area counts and not the corner average:
    // its bars have areas 4 and 3, so x is (4 * 2 + 3 * 0.5) / 7 = 19/14, while the corners
    // average 10/6.
    const Centroid centroids[] = {
        {{}, P(-1, -1)},
        {{P(0.3, 0.4)}, P(0.3, 0.4)},
        {{P(0, 0), P(1, 2)}, P(0.5, 1)},
        {{P(0, 0), P(2, 0), P(2, 2), P(0, 2)}, P(1, 1)},
        {{P(0, 0), P(0, 2), P(2, 2), P(2, 0)}, P(1, 1)},  // the other winding
        {{P(0, 0), P(3, 0), P(0, 3)}, P(1, 1)},
        {{P(0, 0), P(4, 0), P(4, 1), P(1, 1), P(1, 4), P(0, 4)}, P(19.0 / 14.0, 19.0 / 14.0)},
        {{P(0, 0), P(1, 1), P(2, 2)}, P(1, 1)},  // no area: the middle of the box
    };
    for (const Centroid& c : centroids) {
        const PairF got = TextShapeCtrl::PolygonCentroid(c.points);
        EXPECT_NEAR(got.x.value, c.expected.x.value, 1e-9) << c.points.size();
        EXPECT_NEAR(got.y.value, c.expected.y.value, 1e-9) << c.points.size();
    }
    // The polygon is concave, so points in its notch, such as (3, 3) and (2, 1.5), are within its
    // bounding box and still outside.
    const std::vector<PairF> l = {P(0, 0), P(4, 0), P(4, 1), P(1, 1), P(1, 4), P(0, 4)};
    struct Contains {
        std::vector<PairF> polygon;
        PairF point;
        bool inside;
    };
    // A two-point polygon contains nothing, not even a point on its segment. In the last row the
    // triangle's slanted side is at x = 1.25 for y = 1.5, so 1.9 is outside although the box holds
    // it.
    const Contains cases[] = {
        {l, P(0.5, 0.5), true},
        {l, P(3, 0.5), true},
        {l, P(3, 3), false},
        {l, P(0.5, 3.5), true},
        {l, P(-0.1, 2), false},
        {l, P(5, 0.5), false},
        {l, P(2, 1.5), false},
        {{P(0, 0), P(1, 0)}, P(0.5, 0), false},  // fewer than three points
        {{P(0, 0), P(2, 0), P(1, 2)}, P(1, 0.5), true},
        {{P(0, 0), P(2, 0), P(1, 2)}, P(1.9, 1.5), false},
    };
    for (const Contains& c : cases) {
        EXPECT_EQ(TextShapeCtrl::PolygonContains(c.polygon, c.point), c.inside)
            << c.point.x.value << ", " << c.point.y.value;
    }
}

TEST_F(TextShapeCtrlTest, APointSnapsToTheOtherPointsAndHoverHintsNameTheDrag) {
    Make({{0.3f, 0.3f}, {0.7f, 0.35f}, {0.45f, 0.8f}});
    // The third point dragged to 3 pixels beside the first one's x.
    rec->host.mousePress(At(0.45, 0.8), 1, 0);
    rec->host.mouseMove(At(0.3 + 3.0 / 1920, 0.7), 1, 0);
    // The x becomes exactly that of the first point, not the pointer's 0.3016, while y has no
    // neighbour to snap to and follows the pointer.
    EXPECT_NEAR(Points()[2].x.value, 0.3, 1e-5);
    EXPECT_NEAR(Points()[2].y.value, 0.7, 1e-5);
    EXPECT_FALSE(control->GetGuideSegments().empty());
    rec->host.mouseRelease(At(0.3 + 3.0 / 1920, 0.7), 1, 0);
    EXPECT_NEAR(Points()[2].x.value, 0.3, 1e-5);
    EXPECT_TRUE(control->GetGuideSegments().empty());

    struct Case {
        PairF at;
        int cursor;
        std::vector<std::string> texts;
    };
    const double a = 1920.0 / 1080.0;
    // Taken after the drag, because moving the third point has moved the centre too.
    const PairF centre = control->GetCentre();
    const Case cases[] = {
        {At(0.7, 0.35), 7, {"Move", "Resize all points referring center"}},
        {P(centre.x.value / a, centre.y.value), 7, {"Move all points"}},
        {P(centre.x.value / a, centre.y.value + 0.1), 14, {"Rotate Text referring center"}},
        {At(0.05, 0.95), 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rec->host.mouseMove(c.at, 0, 0).shape, c.cursor);
        std::vector<std::string> texts;
        // Only the newest hint list is read, so the empty last row passes only if leaving the
        // shape sent an empty list in place of the rotation hint.
        for (const auto& hint : rec->hints.back()) texts.push_back(hint.text);
        EXPECT_EQ(texts, c.texts);
    }
}
