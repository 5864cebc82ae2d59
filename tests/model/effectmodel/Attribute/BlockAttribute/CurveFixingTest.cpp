// Fixing speed-curve points: one point or a list changed from the start of the fixing, within the
// limits, then kept as one "Speed Change" or undone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlockSceneSupport.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeed.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/CopyBlockAttributeCmd.h"

using blockscene::Scene;
using blockscene::SceneOptions;
using blocktest::BlockFixture;
using blocktest::CurveJson;
using blocktest::LogCapture;
using blocktest::Parse;
using blocktest::Point;

namespace {

// Checks how speed-curve points are fixed, from the start of a fixing through its changes to its
// finish. The helper builds a timed 2000 ms scene, reads a curve with the given points into the
// scene's own block duration, and hands out the curve, a point by its time and a short way to
// start a fixing. Tests then change the curve and close the fixing, with true to get a command or
// with false to roll back. Order matters: a start is refused while a fixing is open, and a move is
// refused once it is closed.
struct FixScene {
    explicit FixScene(const std::vector<Point>& points, bool reverse = false)
        : scene(SceneOptions{true, true, 2000.0}) {
        BlockFixture fixture = blocktest::Timed(2000.0, 0.0, 2000.0, reverse);
        fixture.curve = CurveJson(2000.0, points);
        rapidjson::Document document = Parse(fixture.Json());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(scene.block->GetBlockDuration()->Unserialize(document));
    }
    BlockCurveSpeed& Curve() { return *scene.block->GetBlockDuration()->GetCurveSpeed(); }
    // Only an exact hit is returned; with no point at t the result stays null, which the tests use
    // to show that a point has moved away.
    std::shared_ptr<BlockCurveSpeedPoint> At(double t) {
        std::shared_ptr<BlockCurveSpeedPoint> exact;
        BlockCurveSpeed::FindAdjacentPoints(TimeKey(t), Curve().GetPoints(), &exact);
        return exact;
    }
    // Only the time is filled in, so the fixing has to find the stored point by its time and not
    // by its speeds.
    bool Fix(double t, const std::string& reason = "drag") {
        BlockCurveSpeedPoint point;
        point.sourceFileTime = t;
        return Curve().StartFixPoint(point, reason);
    }
    Scene scene;
};

// The middle point has room on both sides, so it can move, while the outer two sit on the edges of
// the played range.
const std::vector<Point> kThree = {{0.0}, {1000.0, 2.0, 2.0}, {2000.0}};

}  // namespace

TEST(CurveFixing, MovesAreMeasuredFromTheStartAndClamped) {
    FixScene f(kThree);
    const std::string before = f.scene.Json();
    ASSERT_TRUE(f.Fix(1000.0));
    TimeKey time(1200.0);
    TimeKey change;
    ASSERT_TRUE(f.Curve().MoveFixPoint(time, change));
    // The same key is reused because the call may write a clamped time back into it. This second
    // move replaces the first one: the point ends at 1400, with nothing left at 1200.
    time = 1400.0;
    ASSERT_TRUE(f.Curve().MoveFixPoint(time, change));
    EXPECT_NE(f.At(1400.0), nullptr);
    EXPECT_EQ(f.At(1200.0), nullptr);
    EXPECT_EQ(f.At(1000.0), nullptr);
    // Kept to compare with a single move straight to 1400 in the second fixing below; equal values
    // show that the step over 1200 added nothing.
    const double twice = change.value;
    time = 1000.0;
    // False means the curve equals its state at the start, yet the call still has work to do: it
    // brings the point back from 1400 to 1000.
    EXPECT_FALSE(f.Curve().MoveFixPoint(time, change));
    EXPECT_NE(f.At(1000.0), nullptr);
    time = 5000.0;
    ASSERT_TRUE(f.Curve().MoveFixPoint(time, change));
    // The wanted 5000 is cut to 1900, which is 100 ms before the neighbour at 2000, and the cut
    // value is handed back to the caller.
    EXPECT_NEAR(time.value, 1900.0, 1e-6);
    EXPECT_NE(f.At(1900.0), nullptr);
    EXPECT_EQ(f.Curve().FinishFixPoint(false), nullptr);
    EXPECT_EQ(f.scene.Json(), before);

    ASSERT_TRUE(f.Fix(1000.0));
    time = 1400.0;
    ASSERT_TRUE(f.Curve().MoveFixPoint(time, change));
    EXPECT_NEAR(change.value, twice, 1e-6);
    auto command = f.Curve().FinishFixPoint(true);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetName(), "CopyBlockAttributeCmdSpeed Change");
    EXPECT_NE(f.At(1400.0), nullptr);
    // The first finish closed the fixing, so a second one has nothing to turn into a command.
    EXPECT_EQ(f.Curve().FinishFixPoint(true), nullptr);
    TimeKey again(1500.0);
    EXPECT_FALSE(f.Curve().MoveFixPoint(again, change));
}

TEST(CurveFixing, EndPointsStayAndSpeedsAndWeightAreClamped) {
    FixScene f(kThree);
    ASSERT_TRUE(f.Fix(0.0));
    TimeKey low;
    TimeKey high;
    // Both limits come back as zero for the point at the start of the played range, so the move to
    // 100 below has no room and reports false.
    f.Curve().GetFixPointMoveRange(low, high);
    EXPECT_DOUBLE_EQ(low.value, 0.0);
    EXPECT_DOUBLE_EQ(high.value, 0.0);
    TimeKey time(100.0);
    TimeKey change;
    EXPECT_FALSE(f.Curve().MoveFixPoint(time, change));
    // Has to be closed before the next start, which would otherwise be refused.
    f.Curve().FinishFixPoint(false);

    ASSERT_TRUE(f.Fix(1000.0));
    // One speed below and one above the limits: 0.05 is raised to 0.1 and 20 is lowered to 10,
    // both in the arguments and in the stored point.
    ValueKey speedL(0.05);
    ValueKey speedR(20.0);
    ASSERT_TRUE(f.Curve().SetFixPointSpeed(speedL, speedR, change));
    EXPECT_DOUBLE_EQ(speedL.value, 0.1);
    EXPECT_DOUBLE_EQ(speedR.value, 10.0);
    EXPECT_DOUBLE_EQ(f.At(1000.0)->speedL.value, 0.1);
    ValueKey weight(1.5);
    ASSERT_TRUE(f.Curve().SetFixPointWeight(weight));
    EXPECT_DOUBLE_EQ(weight.value, 1.0);
    // Each change starts from the fixing's start: the speeds set before are gone again.
    EXPECT_DOUBLE_EQ(f.At(1000.0)->speedL.value, 2.0);
    EXPECT_DOUBLE_EQ(f.At(1000.0)->weight.value, 1.0);
    // List operations do not apply to a single-point fixing.
    EXPECT_FALSE(f.Curve().SetFixPointsWeight(ValueKey(0.5)));
    // The refused list call did not end the fixing, so the weight change can still be kept.
    ASSERT_NE(f.Curve().FinishFixPoint(true), nullptr);
}

TEST(CurveFixing, MovingAlongTheCurveStaysInsideTheSpeedLimits) {
    FixScene f(kThree);
    ASSERT_TRUE(f.Fix(1000.0));
    // A copy of the point as it was at the start, so later moves on the curve do not alter what
    // the range was asked for.
    BlockCurveSpeedPoint point = *f.At(1000.0);
    TimeKey low;
    TimeKey high;
    f.Curve().GetCurveOffsetRange(point, FixSide::Right, low, high);
    ASSERT_LT(low.value, 0.0);
    ASSERT_GT(high.value, 0.0);
    LogCapture log;
    // An offset beyond the range is refused with an error, not clamped as MoveFixPoint does with a
    // time.
    EXPECT_FALSE(f.Curve().PointMoveOnCurveSequence(TimeKey(high.value + 1.0), FixSide::Right));
    ASSERT_EQ(log.Messages(LOGLEVEL_ERROR).size(), 1u);
    EXPECT_EQ(log.Messages(LOGLEVEL_ERROR)[0], "PointMoveOnCurveSequence:: offset out of range");
    // The offset of zero is within the range, so only the unknown side can be the cause of the
    // refusal.
    EXPECT_FALSE(f.Curve().PointMoveOnCurveSequence(TimeKey(0.0), static_cast<FixSide>(5)));
    ASSERT_TRUE(f.Curve().PointMoveOnCurveSequence(high, FixSide::Right));
    // The range ends where the mean of the segment's two end speeds meets a speed limit: 10 at the
    // high end and 0.1 at the low end.
    EXPECT_NEAR((f.At(1000.0)->speedR.value + f.At(2000.0)->speedL.value) / 2.0, 10.0, 1e-6);
    // The low limit still holds after the move to the high one, because each move is measured from
    // the start of the fixing.
    ASSERT_TRUE(f.Curve().PointMoveOnCurveSequence(low, FixSide::Right));
    EXPECT_NEAR((f.At(1000.0)->speedR.value + f.At(2000.0)->speedL.value) / 2.0, 0.1, 1e-6);
    f.Curve().FinishFixPoint(false);

    // A stuck point moves its two segments together.
    FixScene stuck({{0.0}, {1000.0, 1.0, 1.0, true}, {2000.0}});
    ASSERT_TRUE(stuck.Fix(1000.0));
    BlockCurveSpeedPoint held = *stuck.At(1000.0);
    for (FixSide side : {FixSide::Left, FixSide::Right}) {
        stuck.Curve().GetCurveOffsetRange(held, side, low, high);
        EXPECT_DOUBLE_EQ(low.value, 0.0);
        EXPECT_DOUBLE_EQ(high.value, 0.0);
    }
    stuck.Curve().GetCurveOffsetRange(held, FixSide::Both, low, high);
    EXPECT_LT(low.value, 0.0);
    EXPECT_GT(high.value, 0.0);
    EXPECT_FALSE(stuck.Curve().PointMoveOnCurveSequence(TimeKey(50.0), FixSide::Left));
    EXPECT_TRUE(stuck.Curve().PointMoveOnCurveSequence(TimeKey(50.0), FixSide::Both));
    // A single side of a stuck point has the range 0 to 0, so an offset of zero is still accepted.
    EXPECT_TRUE(stuck.Curve().PointMoveOnCurveSequence(TimeKey(0.0), FixSide::Left));
    stuck.Curve().FinishFixPoint(false);
}

TEST(CurveFixing, ReversePlayMirrorsTheSides) {
    FixScene forward(kThree);
    FixScene reversed(kThree, true);
    ASSERT_TRUE(forward.Fix(1000.0));
    ASSERT_TRUE(reversed.Fix(1000.0));
    BlockCurveSpeedPoint a = *forward.At(1000.0);
    BlockCurveSpeedPoint b = *reversed.At(1000.0);
    TimeKey rightLow, rightHigh, leftLow, leftHigh;
    forward.Curve().GetCurveOffsetRange(a, FixSide::Right, rightLow, rightHigh);
    reversed.Curve().GetCurveOffsetRange(b, FixSide::Left, leftLow, leftHigh);
    // Mirroring negates the range and so swaps its ends: a forward right range of -a to b becomes
    // a reversed left range of -b to a.
    EXPECT_NEAR(leftLow.value, -rightHigh.value, 1e-9);
    EXPECT_NEAR(leftHigh.value, -rightLow.value, 1e-9);
    forward.Curve().FinishFixPoint(false);
    reversed.Curve().FinishFixPoint(false);
}

TEST(CurveFixing, ASecondStartIsRefusedWithTheFirstReason) {
    FixScene f(kThree);
    ASSERT_TRUE(f.Fix(1000.0, "first drag"));
    LogCapture log;
    EXPECT_FALSE(f.Fix(1000.0, "second drag"));
    const auto errors = log.Messages(LOGLEVEL_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("last fixing reason: first drag"), std::string::npos);
    EXPECT_NE(errors[0].find("current fixing reason: second drag"), std::string::npos);
    // The list form is refused as well while a single-point fixing is open.
    EXPECT_FALSE(f.Curve().StartFixPoint(std::vector<BlockCurveSpeedPoint>{*f.At(0.0)}, "third"));
    f.Curve().FinishFixPoint(false);
    EXPECT_FALSE(f.Curve().IsFixing());
}

TEST(CurveFixing, ListsMoveTogetherAndTheirSpeedsAreClamped) {
    FixScene f({{0.0}, {500.0, 9.8, 9.8}, {1000.0, 9.8, 9.8}, {2000.0}});
    const std::string before = f.scene.Json();
    BlockCurveSpeedPoint between;
    between.sourceFileTime = 1500.0;
    // No point is stored at 1500, and one unknown entry refuses the whole list, leaving neither a
    // fixing nor an open edit behind.
    EXPECT_FALSE(f.Curve().StartFixPoint(std::vector<BlockCurveSpeedPoint>{*f.At(500.0), between}, "list"));
    EXPECT_FALSE(f.Curve().IsFixing());
    EXPECT_EQ(f.scene.block->GetBlockDuration()->EndContinuousSetting(true), nullptr);
    EXPECT_EQ(f.scene.Json(), before);

    ASSERT_TRUE(
        f.Curve().StartFixPoint(std::vector<BlockCurveSpeedPoint>{*f.At(500.0), *f.At(1000.0)}, "list"));
    TimeKey low, high;
    f.Curve().GetFixPointsMoveRange(low, high);
    // Offsets for the list as a whole, with 100 ms kept to the neighbours outside it: 500 can go
    // down to 100, and 1000 can go up to 1900.
    EXPECT_NEAR(low.value, -400.0, 1e-6);
    EXPECT_NEAR(high.value, 900.0, 1e-6);
    TimeKey change;
    // The values are added to the present speeds: 9.8 + 0.5 would be 10.3, so each is held at 10.
    ASSERT_TRUE(f.Curve().ChangeFixPointsSpeed(ValueKey(0.5), ValueKey(0.5), change));
    EXPECT_DOUBLE_EQ(f.At(500.0)->speedL.value, 10.0);
    EXPECT_DOUBLE_EQ(f.At(1000.0)->speedR.value, 10.0);
    TimeKey offset(-1000.0);
    ASSERT_TRUE(f.Curve().MoveFixPoints(offset, change));
    // The offset is cut as one value for the list, so the points land on 100 and 600 and stay 500
    // ms apart.
    EXPECT_NEAR(offset.value, -400.0, 1e-6);
    EXPECT_NE(f.At(100.0), nullptr);
    EXPECT_NE(f.At(600.0), nullptr);
    // The move started from the fixing's start: the speed change is gone.
    EXPECT_DOUBLE_EQ(f.At(100.0)->speedL.value, 9.8);
    ValueKey speedL(1.0), speedR(1.0);
    EXPECT_FALSE(f.Curve().SetFixPointSpeed(speedL, speedR, change));
    ASSERT_NE(f.Curve().FinishFixPoints(true), nullptr);

    // A list holding the first point at the start of the played range stays in place.
    ASSERT_TRUE(f.Curve().StartFixPoint(std::vector<BlockCurveSpeedPoint>{*f.At(0.0), *f.At(100.0)}, "edge"));
    f.Curve().GetFixPointsMoveRange(low, high);
    EXPECT_DOUBLE_EQ(low.value, 0.0);
    EXPECT_DOUBLE_EQ(high.value, 0.0);
    offset = 50.0;
    EXPECT_FALSE(f.Curve().MoveFixPoints(offset, change));
    f.Curve().FinishFixPoints(false);
}
