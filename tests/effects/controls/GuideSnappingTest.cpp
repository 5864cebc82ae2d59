/*
 * Exercises the guide functions on bare points, with no controller or GL: first the distances,
 * then the three snaps through one table, then the sign of the offset. A guide is a point with one
 * coordinate set and -1 in the other. A snap returns the indices of the guides it met and writes
 * an offset, which the caller subtracts from its point.
 */
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "src/effects/controls/GuideSnapping.h"

namespace {

// The value an axis of the nearest offset keeps when no guide applies to it.
constexpr float kFar = std::numeric_limits<float>::max();

FloatPoint V(float x) {
    return {x, -1.0f};
}
FloatPoint H(float y) {
    return {-1.0f, y};
}

}  // namespace

TEST(GuideSnapping, DistancesMarkTheAxisThatDoesNotApplyAndTiesGoToTheLaterGuide) {
    std::vector<FloatPoint> distances;
    FloatPoint nearest = GuideDistances({}, {0.5f, 0.5f}, distances);
    EXPECT_EQ(nearest.x, kFar);
    EXPECT_EQ(nearest.y, kFar);
    EXPECT_TRUE(distances.empty());

    // Guides at 0.25 and 0.75 lie 0.25 either side of x = 0.5 (exact in binary).
    nearest = GuideDistances({V(0.25f), H(0.1f), {-1.0f, -1.0f}, V(0.75f)}, {0.5f, 0.3f}, distances);
    // One entry per guide, the (-1, -1) one included, so distances and guides share their indices.
    ASSERT_EQ(distances.size(), 4u);
    EXPECT_FLOAT_EQ(distances[0].x, 0.25f);
    // Compared exactly, because the marker is stored as it is and a float holds it without
    // rounding.
    EXPECT_EQ(distances[0].y, -6666666.0f);
    EXPECT_EQ(distances[1].x, -6666666.0f);
    EXPECT_FLOAT_EQ(distances[1].y, 0.2f);
    EXPECT_EQ(distances[2].x, -6666666.0f);
    EXPECT_EQ(distances[2].y, -6666666.0f);
    // Offsets are point minus guide: 0.5 - 0.75 = -0.25, while the earlier guide would give +0.25.
    EXPECT_FLOAT_EQ(nearest.x, -0.25f) << "the later guide of a tie gives the offset";
    EXPECT_FLOAT_EQ(nearest.y, 0.2f);
}

TEST(GuideSnapping, EdgeCasesOfTheThreeSnaps) {
    struct Case {
        const char* name;
        int kind;  // 0 point, 1 points, 2 along a line
        std::vector<FloatPoint> guides;
        std::vector<FloatPoint> points;  // kind 2: point, through, origin
        float threshold;
        // Vertical guides come before horizontal ones, whatever their place in the list: "both
        // axes" expects 1, then 0.
        std::vector<int> indices;
        FloatPoint offset;
    };
    // In the tie case the index names the guide at 0.25 while the offset, 0.5 - 0.75 = -0.25,
    // belongs to the other. A distance equal to the threshold snaps along a line but not for
    // points. For several points the smallest offset serves all: 0.52 is 0.02 from the guide and
    // 0.3 is 0.2 away, so 0.02 wins. In "parallel vertical" the line meets x = 5 at (5, 1), and
    // (3, 2) minus that is (-2, 1).
    const Case cases[] = {
        {"empty list, point", 0, {}, {{0.5f, 0.5f}}, 0.1f, {}, {0, 0}},
        {"empty list, points", 1, {}, {{0.5f, 0.5f}}, 0.1f, {}, {0, 0}},
        {"empty list, line", 2, {}, {{0.5f, 0.5f}, {1, 1}, {0, 0}}, 0.1f, {}, {0, 0}},
        {"near a vertical guide", 0, {V(0.5f)}, {{0.504f, 0.2f}}, 0.01f, {0}, {0.504f - 0.5f, 0}},
        {"both axes",
         0,
         {H(0.25f), V(0.5f)},
         {{0.504f, 0.254f}},
         0.01f,
         {1, 0},
         {0.504f - 0.5f, 0.254f - 0.25f}},
        {"equal to the threshold, point", 0, {V(0.5f)}, {{0.75f, 0.0f}}, 0.25f, {}, {0, 0}},
        {"equal to the threshold, points", 1, {V(0.5f)}, {{0.75f, 0.0f}}, 0.25f, {}, {0, 0}},
        {"equal to the threshold, line",
         2,
         {V(0.5f)},
         {{0.75f, 0.0f}, {1, 0}, {0, 0}},
         0.25f,
         {0},
         {0.25f, 0}},
        {"tie reports the earlier guide", 0, {V(0.25f), V(0.75f)}, {{0.5f, 0}}, 0.5f, {0}, {-0.25f, 0}},
        {"no-guide entries never snap", 0, {{-1, -1}}, {{0.0f, 0.0f}}, 5.0f, {}, {0, 0}},
        {"two points on two guides",
         1,
         {V(0.25f), V(0.75f)},
         {{0.25f, 0.1f}, {0.75f, 0.9f}},
         0.01f,
         {0, 1},
         {0, 0}},
        {"points share the nearest offset",
         1,
         {H(0.5f)},
         {{0.1f, 0.3f}, {0.2f, 0.52f}},
         0.05f,
         {0},
         {0, 0.52f - 0.5f}},
        {"origin on through",
         2,
         {V(0.5f), H(0.5f)},
         {{0.5f, 0.5f}, {0.4f, 0.4f}, {0.4f, 0.4f}},
         1.0f,
         {},
         {0, 0}},
        // A line parallel to a vertical guide meets it at (guide x, origin y).
        {"parallel vertical",
         2,
         {V(5.0f)},
         {{3.0f, 2.0f}, {3.0f, 4.0f}, {3.0f, 1.0f}},
         10.0f,
         {0},
         {-2.0f, 1.0f}},
        {"diagonal meets a horizontal guide",
         2,
         {H(0.5f)},
         {{0.52f, 0.52f}, {1, 1}, {0, 0}},
         0.05f,
         {0},
         {0.02f, 0.02f}},
        {"both-positive entry is no guide along a line",
         2,
         {{0.5f, 0.5f}},
         {{0.5f, 0.5f}, {1, 1}, {0, 0}},
         1.0f,
         {},
         {0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Starts away from zero, so a case without a snap shows that the function itself clears
        // the offset.
        FloatPoint offset{9, 9};
        std::vector<int> indices;
        if (k.kind == 0) indices = SnapPointToGuides(k.guides, k.points[0], k.threshold, offset);
        if (k.kind == 1) indices = SnapPointsToGuides(k.guides, k.points, k.threshold, offset);
        if (k.kind == 2)
            indices =
                SnapAlongLineToGuides(k.guides, k.points[0], k.points[1], k.points[2], k.threshold, offset);
        EXPECT_EQ(indices, k.indices);
        EXPECT_NEAR(offset.x, k.offset.x, 1e-6);
        EXPECT_NEAR(offset.y, k.offset.y, 1e-6);
    }
}

// Fixes the sign of the offset: 0.504 - 0.004 = 0.5. The other axis has no guide and must come out
// unchanged.
TEST(GuideSnapping, APointMinusItsOffsetLiesOnTheGuide) {
    FloatPoint offset;
    const FloatPoint point{0.504f, 0.3f};
    ASSERT_EQ(SnapPointToGuides({V(0.5f)}, point, 0.01f, offset), std::vector<int>{0});
    EXPECT_FLOAT_EQ(point.x - offset.x, 0.5f);
    EXPECT_FLOAT_EQ(point.y - offset.y, 0.3f);
}
