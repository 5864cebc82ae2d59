// Speed-curve point edits of a whole block: base speed, adding and removing points, and the
// point queries over the played source range.

#include <gtest/gtest.h>

#include <cmath>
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

// A timed 2000 ms block playing source-file time [start, start + length) with these curve points.
struct CurveScene {
    // The curve always covers 2000 ms; start and length only choose which part of it the block
    // plays.
    explicit CurveScene(const std::vector<Point>& points, double start = 0.0, double length = 2000.0)
        : scene(SceneOptions{true, true, 2000.0}) {
        BlockFixture fixture = blocktest::Timed(2000.0, start, length);
        fixture.curve = CurveJson(2000.0, points);
        rapidjson::Document document = Parse(fixture.Json());
        EXPECT_TRUE(scene.block->GetBlockDuration()->Unserialize(document));
    }
    BlockCurveSpeed& Curve() { return *scene.block->GetBlockDuration()->GetCurveSpeed(); }
    // Lists the times in the order of the point container, so comparing with a sorted list checks
    // the order as well as the points.
    std::vector<double> Times() {
        std::vector<double> times;
        for (const auto& entry : Curve().GetPoints()) times.push_back(entry.second->sourceFileTime.value);
        return times;
    }
    // Gives -1 where no point is stored, a value that fails the closeness checks in these tests
    // instead of crashing them.
    double CurveTimeAt(double t) {
        std::shared_ptr<BlockCurveSpeedPoint> exact;
        BlockCurveSpeed::FindAdjacentPoints(TimeKey(t), Curve().GetPoints(), &exact);
        return exact ? exact->curveTime.value : -1.0;
    }
    // Asks by ending: an edit still open would be closed and kept by this call, so it belongs
    // after the step under test.
    bool NothingOpen() { return scene.block->GetBlockDuration()->EndContinuousSetting(true) == nullptr; }

    Scene scene;
};

}  // namespace

TEST(CurvePointEdit, AddPointKeepsTheTimingOfTheCurve) {
    CurveScene flat(std::vector<Point>{{0.0}, {2000.0}});
    auto command = flat.Curve().AddPoint(TimeKey(500.0), false);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetName(), "CopyBlockAttributeCmdSpeed Change");
    // The curve runs at speed 1 throughout, so curve time equals source time before and after the
    // split.
    EXPECT_NEAR(flat.CurveTimeAt(500.0), 500.0, 1e-3);
    EXPECT_NEAR(flat.CurveTimeAt(2000.0), 2000.0, 1e-3);
    EXPECT_TRUE(flat.Curve().HasPointAt(TimeKey(500.0)));
    EXPECT_TRUE(flat.NothingOpen());
    EXPECT_TRUE(command->Undo());
    EXPECT_FALSE(flat.Curve().HasPointAt(TimeKey(500.0)));

    CurveScene rising({{0.0, 1.0, 1.0}, {2000.0, 3.0, 3.0}});
    // The speed rises from 1 to 3, a mean of 2, so 2000 ms of source take 1000 ms of curve time.
    const double span = rising.CurveTimeAt(2000.0);
    ASSERT_NEAR(span, 1000.0, 0.01);
    ASSERT_NE(rising.Curve().AddPoint(TimeKey(1000.0), false), nullptr);
    std::shared_ptr<BlockCurveSpeedPoint> added;
    BlockCurveSpeed::FindAdjacentPoints(TimeKey(1000.0), rising.Curve().GetPoints(), &added);
    ASSERT_NE(added, nullptr);
    // The square of the speed grows evenly with the source time: halfway between 1 and 9 it is 5,
    // hence the root of 5. A plain mean speed of 2 would take 667 + 400 ms and lengthen the curve.
    EXPECT_NEAR(added->speedL.value, std::sqrt(5.0), 1e-6);
    EXPECT_NEAR(added->speedR.value, std::sqrt(5.0), 1e-6);
    // The first half takes 1000 / ((1 + 2.236) / 2), about 618 ms, and the second about 382 ms,
    // which together give the old span of 1000.
    EXPECT_NEAR(added->curveTime.value, 2000.0 / (1.0 + std::sqrt(5.0)), 0.01);
    EXPECT_NEAR(rising.CurveTimeAt(2000.0), span, 0.01);
}

TEST(CurvePointEdit, AddPointIsRefusedOnAPointBesideStuckOnesAndWithoutABlock) {
    // The middle point is stuck, so both segments of this curve touch a stuck point.
    CurveScene scene({{0.0}, {1000.0, 1.0, 1.0, true}, {2000.0}});
    const std::string before = scene.scene.Json();
    EXPECT_FALSE(scene.Curve().CanAddPoint(TimeKey(1000.0), false));
    EXPECT_EQ(scene.Curve().AddPoint(TimeKey(1000.0), false), nullptr);
    // Time 1500 is free but lies beside the stuck point; with true as the second argument that is
    // enough to refuse, while with false the same time is allowed.
    EXPECT_EQ(scene.Curve().AddPoint(TimeKey(1500.0), true), nullptr);
    EXPECT_TRUE(scene.Curve().CanAddPoint(TimeKey(1500.0), false));
    EXPECT_EQ(scene.scene.Json(), before);
    EXPECT_TRUE(scene.NothingOpen());

    // A duration without an owning block has a curve that can be read, but its edits give no
    // command, leave the curve unchanged and are noted as warnings.
    auto loose = BlockDuration::Create(TimeKey(2000.0), true, nullptr);
    LogCapture log;
    EXPECT_EQ(loose->GetCurveSpeed()->AddPoint(TimeKey(500.0), false), nullptr);
    EXPECT_EQ(loose->GetCurveSpeed()->SetBaseSpeed(ValueKey(2.0)), nullptr);
    EXPECT_EQ(loose->GetCurveSpeed()->RemovePoint(TimeKey(0.0)), nullptr);
    EXPECT_EQ(loose->GetCurveSpeed()->GetPoints().size(), 2u);
    EXPECT_DOUBLE_EQ(loose->GetCurveSpeed()->GetBaseSpeed().value, 1.0);
    EXPECT_FALSE(log.Messages(LOGLEVEL_WARN).empty());
}

TEST(CurvePointEdit, AfterTheLastPointTheNewOneHasSpeedOne) {
    // The curve's last point lies before the end of its duration.
    CurveScene scene({{0.0}, {1500.0, 2.0, 2.0}}, 0.0, 1500.0);
    const TimeKey duration = scene.Curve().GetDuration();
    // Past the last point there is no segment to take a speed from. The new point gets 1 and does
    // not carry on the speed 2 of the point at 1500.
    ASSERT_NE(scene.Curve().AddPoint(TimeKey(1800.0), false), nullptr);
    std::shared_ptr<BlockCurveSpeedPoint> added;
    BlockCurveSpeed::FindAdjacentPoints(TimeKey(1800.0), scene.Curve().GetPoints(), &added);
    ASSERT_NE(added, nullptr);
    EXPECT_DOUBLE_EQ(added->speedL.value, 1.0);
    EXPECT_DOUBLE_EQ(added->speedR.value, 1.0);
    // The added point lies within the curve's duration, so that must come out exactly as before.
    EXPECT_EQ(scene.Curve().GetDuration(), duration);
}

TEST(CurvePointEdit, BaseSpeedScalesCurveSpeedTimeAndRefusesNonPositiveSpeeds) {
    CurveScene scene(std::vector<Point>{{0.0}, {2000.0}});
    ASSERT_NE(scene.Curve().SetBaseSpeed(ValueKey(2.0)), nullptr);
    // The base speed divides the time: 1000 / 2 gives 500 here, and the whole 2000 ms play in
    // 1000.
    EXPECT_NEAR(scene.Curve().SourceFileTimeToCurveSpeedTime(TimeKey(1000.0)).value, 500.0, 1e-3);
    EXPECT_NEAR(scene.scene.block->GetBlockDuration()->GetPlayDuration().value, 1000.0, 1e-3);
    const std::string before = scene.scene.Json();
    // NaN needs a case of its own because every ordering comparison with it is false, so a test
    // for speed <= 0 alone would let it through. Infinity passes such a test too.
    for (double speed : {0.0, -1.0, std::nan(""), static_cast<double>(INFINITY)}) {
        EXPECT_EQ(scene.Curve().SetBaseSpeed(ValueKey(speed)), nullptr) << speed;
    }
    EXPECT_EQ(scene.scene.Json(), before);
    EXPECT_TRUE(scene.NothingOpen());
}

TEST(CurvePointEdit, PointQueriesMakeUpTheEdgesOfThePlayedRange) {
    CurveScene trimmed({{0.0}, {1000.0, 2.0, 2.0}, {2000.0}}, 500.0, 1000.0);
    // The range is read back from the block and not assumed; the two asserts make sure that its
    // start falls strictly between the first two stored points.
    const FileRange range = trimmed.scene.block->GetBlockDuration()->GetSourceFileRange();
    const double start = range.start.value;
    const double end = (range.start + range.length).value;
    ASSERT_GT(start, 0.0);
    ASSERT_LT(start, 1000.0);
    // Halfway between the start and 1000 there is no stored point, and GetPoint does not make one
    // up: it returns an invalid point.
    EXPECT_FALSE(trimmed.Curve().GetPoint(TimeKey((start + 1000.0) / 2.0)).IsValid());
    bool made = false;
    const BlockCurveSpeedPoint edge = trimmed.Curve().GetPointOrEdge(TimeKey(start), made);
    EXPECT_TRUE(made);
    EXPECT_NEAR(edge.sourceFileTime.value, start, 1e-6);
    // The edge point was made for the answer only and has not been added to the curve.
    EXPECT_EQ(trimmed.Curve().GetPoints().size(), 3u);
    const BlockCurveSpeedPoint stored = trimmed.Curve().GetPointOrEdge(TimeKey(1000.0), made);
    EXPECT_FALSE(made);
    EXPECT_DOUBLE_EQ(stored.speedL.value, 2.0);

    const std::vector<BlockCurveSpeedPoint> inRange = trimmed.Curve().GetPointsInRange();
    // The equal count is a coincidence: the stored point at 0 is left out, and points made up at
    // the two edges enclose the stored one at 1000.
    ASSERT_EQ(inRange.size(), 3u);
    EXPECT_NEAR(inRange[0].sourceFileTime.value, start, 1e-6);
    EXPECT_NEAR(inRange[1].sourceFileTime.value, 1000.0, 1e-6);
    EXPECT_NEAR(inRange[2].sourceFileTime.value, end, 1e-6);
    EXPECT_EQ(trimmed.Curve().GetPoints().size(), 3u);

    // Four steps give five samples, both ends included. The last one stops at the end of the
    // played range, not at the next stored point at 2000.
    const std::vector<PairF> samples = trimmed.Curve().SampleSegmentSpeed(TimeKey(1000.0), 4);
    ASSERT_EQ(samples.size(), 5u);
    EXPECT_NEAR(samples.front().x.value, 1000.0, 1e-6);
    EXPECT_NEAR(samples.front().y.value, 2.0, 1e-6);
    EXPECT_NEAR(samples.back().x.value, end, 1e-6);
    // Sampling goes by the point that opens a segment: 1200 is not a stored point, and 2000 is the
    // last one with nothing after it.
    EXPECT_TRUE(trimmed.Curve().SampleSegmentSpeed(TimeKey(1200.0), 4).empty());
    EXPECT_TRUE(trimmed.Curve().SampleSegmentSpeed(TimeKey(2000.0), 4).empty());
}

TEST(CurvePointEdit, RemovePointTakesStuckNeighboursAndKeepsTwoPoints) {
    CurveScene stuck(
        {{0.0}, {500.0, 1.0, 1.0, true}, {1000.0, 2.0, 2.0}, {1500.0, 1.0, 1.0, true}, {2000.0}});
    auto command = stuck.Curve().RemovePoint(TimeKey(1000.0));
    ASSERT_NE(command, nullptr);
    // Removing 1000 also takes the stuck points at 500 and 1500, its direct neighbours; the single
    // command brings back all three.
    EXPECT_EQ(stuck.Times(), (std::vector<double>{0.0, 2000.0}));
    EXPECT_TRUE(command->Undo());
    EXPECT_EQ(stuck.Times(), (std::vector<double>{0.0, 500.0, 1000.0, 1500.0, 2000.0}));

    CurveScene first({{0.0}, {1000.0, 2.0, 2.0}, {2000.0}});
    // An outer point may be removed too; the curve then begins at 1000.
    ASSERT_NE(first.Curve().RemovePoint(TimeKey(0.0)), nullptr);
    EXPECT_EQ(first.Times(), (std::vector<double>{1000.0, 2000.0}));

    CurveScene two(std::vector<Point>{{0.0}, {2000.0}});
    const std::string before = two.scene.Json();
    // Refused for two different reasons: there is no point at 1000, and removing the one at 2000
    // would leave a curve with a single point.
    EXPECT_EQ(two.Curve().RemovePoint(TimeKey(1000.0)), nullptr);
    EXPECT_EQ(two.Curve().RemovePoint(TimeKey(2000.0)), nullptr);
    EXPECT_EQ(two.scene.Json(), before);
    EXPECT_TRUE(two.NothingOpen());
}
