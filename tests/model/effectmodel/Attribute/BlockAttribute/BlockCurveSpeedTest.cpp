/*
 * Exercises the speed curve that maps source file time to curve time, and by way of a base speed
 * to curve-speed time. Most curves are built from JSON text, because reading rebuilds the segments
 * between the points and recomputes their curve times; the segment tests instead set up points by
 * hand and call Init directly. The tests then query the conversions in both directions, cut, copy
 * or apply ranges, and compare points or the written JSON. Curves without an owner stand alone,
 * while those taken from a block duration also depend on the range of the file that the block
 * plays.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSegment.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeed.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "tests/model/effectmodel/Attribute/BlockAttribute/BlockTestSupport.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using blocktest::CurveJson;
using blocktest::LogCapture;
using blocktest::Parse;
using blocktest::Point;
using blocktest::ToText;

// The curve starts as the default constant one and is then replaced by reading the points, so each
// fixture goes through Unserialize. It has no owner, and the duration and base speed must be above
// zero or the read is refused.
std::shared_ptr<BlockCurveSpeed> CurveFrom(double duration, const std::vector<Point>& points,
                                           double baseSpeed = 1.0) {
    auto curve = std::make_shared<BlockCurveSpeed>(TimeKey(duration), nullptr);
    rapidjson::Document document = Parse(CurveJson(duration, points, baseSpeed));
    EXPECT_TRUE(curve->Unserialize(document));
    return curve;
}

// Points 0, 1000, 3000 whose middle runs at speed 2.
std::shared_ptr<BlockCurveSpeed> FastMiddle(double baseSpeed = 1.0) {
    // Both segments have a mean speed of 1.5: the first lasts 1000 / 1.5 = 666.67 and the second
    // 2000 / 1.5 = 1333.33, so the whole curve lasts 2000 in curve time. Several tests below rely
    // on these numbers.
    return CurveFrom(3000.0, {{0.0, 1.0, 1.0}, {1000.0, 2.0, 2.0}, {3000.0, 1.0, 1.0}}, baseSpeed);
}

// The point map is ordered by source file time, so the result can be compared by index.
std::vector<double> CurveTimes(const BlockCurveSpeed& curve) {
    std::vector<double> times;
    for (const auto& entry : curve.GetPoints()) times.push_back(entry.second->curveTime.value);
    return times;
}

// Segments are tested without a curve that would compute the curve times, so the caller has to
// pass one that fits the speeds: the span divided by the mean speed.
std::shared_ptr<BlockCurveSpeedPoint> MakePoint(double time, double speedL, double speedR, double curveTime) {
    auto point = std::make_shared<BlockCurveSpeedPoint>();
    point->sourceFileTime = time;
    point->speedL = speedL;
    point->speedR = speedR;
    point->curveTime = curveTime;
    return point;
}

// The default curve has a point at each end and one segment at speed 1, so source, curve and
// curve-speed time are all equal. The second half pins the written members and their order, which
// stored projects would depend on.
TEST(BlockCurveSpeed, NewCurveIsOneConstantSegmentAndWritesEveryMember) {
    auto curve = std::make_shared<BlockCurveSpeed>(TimeKey(5000.0), nullptr);
    ASSERT_EQ(curve->GetPoints().size(), 2u);
    EXPECT_EQ(CurveTimes(*curve), (std::vector<double>{0.0, 5000.0}));
    ASSERT_EQ(curve->GetSegmentsBySource().size(), 1u);
    EXPECT_TRUE(curve->GetSegmentsBySource().begin()->second->IsConstant());
    EXPECT_DOUBLE_EQ(curve->GetFrameDuration().value, 100.0);
    EXPECT_DOUBLE_EQ(curve->GetBaseSpeed().value, 1.0);
    EXPECT_FALSE(curve->IsModified());
    // These three queries answer with fixed empty results on a new curve: zero, null and false.
    EXPECT_EQ(curve->ZeroQuery(), 0);
    EXPECT_EQ(curve->EmptyQuery(), nullptr);
    EXPECT_FALSE(curve->TextQuery("a", "b", nullptr, "c", "d"));
    for (double t : {0.0, 1234.5, 5000.0}) {
        EXPECT_NEAR(curve->SourceFileTimeToCurveTime(TimeKey(t)).value, t, 1e-9);
        EXPECT_NEAR(curve->SourceFileTimeToCurveSpeedTime(TimeKey(t)).value, t, 1e-9);
    }

    const std::string text = ToText(*curve);
    // The weight of one third is compared as text, which pins the number of digits written. Fewer
    // digits would not read back to the same double as 1.0 / 3.0.
    EXPECT_NE(text.find("\"weight\":0.3333333333333333,"), std::string::npos) << text;
    rapidjson::Document json = Parse(text);
    std::vector<std::string> names;
    for (const auto& member : json.GetObject()) names.emplace_back(member.name.GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"framedur", "duration", "baseSpeed", "points"}));
    EXPECT_EQ(json["framedur"].GetDouble(), 100.0);
    EXPECT_EQ(json["duration"].GetDouble(), 5000.0);
    EXPECT_EQ(json["baseSpeed"].GetDouble(), 1.0);
    ASSERT_EQ(json["points"].Size(), 2u);
    const double times[] = {0.0, 5000.0};
    for (rapidjson::SizeType i = 0; i < 2; ++i) {
        const rapidjson::Value& point = json["points"][i];
        std::vector<std::string> keys;
        for (const auto& member : point.GetObject()) keys.emplace_back(member.name.GetString());
        EXPECT_EQ(keys, (std::vector<std::string>{"sourceFileTime", "weight", "stuck", "speedL", "speedR",
                                                  "curveTime"}));
        EXPECT_EQ(point["sourceFileTime"].GetDouble(), times[i]);
        EXPECT_EQ(point["weight"].GetDouble(), 1.0 / 3.0);
        EXPECT_TRUE(point["stuck"].IsFalse());
        EXPECT_EQ(point["speedL"].GetDouble(), 1.0);
        EXPECT_EQ(point["speedR"].GetDouble(), 1.0);
        EXPECT_EQ(point["curveTime"].GetDouble(), times[i]);
    }
}

// With no duration both end points fall on time 0 and share one place in the map, so a single
// point is left. The refresh needs two points to form a segment, and the constructor throws.
TEST(BlockCurveSpeed, ZeroDurationLeavesOnePointAndFails) {
    LogCapture log;
    EXPECT_THROW(
        {
            try {
                BlockCurveSpeed curve(TimeKey(0.0), nullptr);
            } catch (const std::runtime_error& error) {
                // EXPECT_THROW sees only the type, so the inner handler checks the text first and
                // then rethrows for the outer check.
                EXPECT_STREQ(error.what(), "CHECK_FATAL");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(log.Messages(LOGLEVEL_ERROR),
              (std::vector<std::string>{"RefreshPoints:: wrong points's size"}));
}

TEST(BlockCurveSpeed, CurveTimesFollowTheMeanSpeedsAndStoredOnesAreReplaced) {
    // The stored "curveTime" values (-1 in every fixture point) are wrong; reading corrects them.
    auto curve = FastMiddle();
    const std::vector<double> times = CurveTimes(*curve);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 0.0, 1e-9);
    // Ramping from speed 1 to 2 gives a mean of 1.5, so the first 1000 of source time takes 666.67
    // of curve time.
    EXPECT_NEAR(times[1], 1000.0 / 1.5, 1e-9);
    EXPECT_NEAR(times[2], 2000.0, 1e-9);
    // A fresh curve answers false to this question, as the first test shows; a curve with a point
    // at speed 2 answers true.
    EXPECT_TRUE(curve->IsModified());
}

// Converts times inside one segment whose speed rises from 1 to 3. The mean speed is 2, so 2000 of
// source time takes 1000 of curve time, and the end point is given that value.
TEST(BlockCurveSegment, AcceleratingSegmentIntegratesWithExactEndsAndRoundTrips) {
    BlockCurveSegment segment;
    // The step is an output of Init: the negative value must be overwritten, and the segment keeps
    // the same step for itself.
    TimeKey step(-5.0);
    segment.Init(MakePoint(0.0, 1.0, 1.0, 0.0), MakePoint(2000.0, 3.0, 3.0, 1000.0), step);
    EXPECT_DOUBLE_EQ(step.value, 100.0);
    EXPECT_DOUBLE_EQ(segment.step.value, 100.0);
    // After Init alone each lookup table holds a single entry.
    EXPECT_EQ(segment.sourceToCurve.size(), 1u);
    EXPECT_EQ(segment.curveToSource.size(), 1u);
    EXPECT_DOUBLE_EQ(segment.SourceFileTimeToCurveTime(TimeKey(0.0)).value, 0.0);
    // The ends are compared with EXPECT_DOUBLE_EQ, not with a tolerance like the times between
    // them, because neighbouring segments have to meet at their shared point without a gap.
    EXPECT_DOUBLE_EQ(segment.SourceFileTimeToCurveTime(TimeKey(2000.0)).value, 1000.0);
    EXPECT_DOUBLE_EQ(segment.CurveTimeToSourceFileTime(TimeKey(0.0)).value, 0.0);
    EXPECT_DOUBLE_EQ(segment.CurveTimeToSourceFileTime(TimeKey(1000.0)).value, 2000.0);
    // Starting below zero lets the first curve time, 0, pass the strict comparison.
    double previous = -1.0;
    // An increment of 37 does not divide the step of 100, so most samples fall between steps.
    // Curve time must rise strictly, or the way back to source time would have no single answer.
    for (double t = 0.0; t <= 2000.0; t += 37.0) {
        const TimeKey c = segment.SourceFileTimeToCurveTime(TimeKey(t));
        EXPECT_GT(c.value, previous);
        previous = c.value;
        EXPECT_NEAR(segment.CurveTimeToSourceFileTime(c).value, t, 0.001) << t;
    }
    // Speed eases from 1 to 3 and never leaves that band.
    EXPECT_DOUBLE_EQ(segment.SpeedAtCurveTime(TimeKey(0.0)).value, 1.0);
    EXPECT_DOUBLE_EQ(segment.SpeedAtCurveTime(TimeKey(1000.0)).value, 3.0);
    const double middle = segment.SpeedAtCurveTime(TimeKey(500.0)).value;
    EXPECT_GT(middle, 1.0);
    EXPECT_LT(middle, 3.0);
}

// The step is a hundredth of the curve-time span: 20000 / 100 = 200. The segment above, with a
// span of 1000, gets 100 instead of 10, so short spans are not divided that finely.
TEST(BlockCurveSegment, LongSpansStepInHundredths) {
    BlockCurveSegment segment;
    TimeKey step;
    segment.Init(MakePoint(0.0, 1.0, 1.0, 0.0), MakePoint(30000.0, 2.0, 2.0, 20000.0), step);
    EXPECT_DOUBLE_EQ(step.value, 200.0);
    EXPECT_NEAR(segment.CurveTimeToSourceFileTime(segment.SourceFileTimeToCurveTime(TimeKey(12345.0))).value,
                12345.0, 0.001);
}

// Only the stretch from 1000 to 3000 has points. Time before it passes unchanged, the 2000 inside
// run at speed 2 and take 1000, and the rest runs at speed 1 again: 3000 maps to 1000 + 1000 =
// 2000, and 4000 to 3000.
TEST(BlockCurveSpeed, OutsideThePointsTimeRunsAtSpeedOne) {
    auto curve = CurveFrom(4000.0, {{1000.0, 2.0, 2.0}, {3000.0, 2.0, 2.0}});
    EXPECT_DOUBLE_EQ(curve->SourceFileTimeToCurveTime(TimeKey(500.0)).value, 500.0);
    EXPECT_DOUBLE_EQ(curve->CurveTimeToSourceFileTime(TimeKey(500.0)).value, 500.0);
    EXPECT_NEAR(curve->SourceFileTimeToCurveTime(TimeKey(3000.0)).value, 2000.0, 1e-9);
    EXPECT_NEAR(curve->SourceFileTimeToCurveTime(TimeKey(4000.0)).value, 3000.0, 1e-9);
    EXPECT_NEAR(curve->CurveTimeToSourceFileTime(TimeKey(3000.0)).value, 4000.0, 1e-9);
}

// The base speed acts only on curve-speed time. At source time 3000 both curves give curve time
// 2000, while curve-speed time is 2000 at base speed 1 and 1000 at base speed 2.
TEST(BlockCurveSpeed, DoublingTheBaseSpeedHalvesCurveSpeedTimes) {
    auto normal = FastMiddle(1.0);
    auto fast = FastMiddle(2.0);
    for (double t : {0.0, 400.0, 1000.0, 2222.0, 3000.0}) {
        const TimeKey time(t);
        EXPECT_NEAR(fast->SourceFileTimeToCurveTime(time).value,
                    normal->SourceFileTimeToCurveTime(time).value, 1e-9);
        EXPECT_NEAR(fast->SourceFileTimeToCurveSpeedTime(time).value,
                    normal->SourceFileTimeToCurveSpeedTime(time).value / 2.0, 1e-9);
        EXPECT_NEAR(fast->CurveSpeedTimeToSourceFileTime(fast->SourceFileTimeToCurveSpeedTime(time)).value, t,
                    0.001);
    }
}

// A SpeedCSTime names a segment by its start and end and a place in it by a ratio. With one
// segment from 0 to 2000, time 500 gives 500 / 2000 = 0.25.
TEST(BlockCurveSpeed, SpeedCSTimeOfAWholeSourceBlock) {
    auto block = BlockDuration::Create(TimeKey(2000.0), true, nullptr);
    auto curve = block->GetCurveSpeed();
    const SpeedCSTime quarter = curve->ConvertToSpeedCSTime(TimeKey(500.0));
    EXPECT_DOUBLE_EQ(quarter.start.value, 0.0);
    EXPECT_DOUBLE_EQ(quarter.end.value, 2000.0);
    EXPECT_DOUBLE_EQ(quarter.ratio.value, 0.25);
    // The end of the source still belongs to the last segment with ratio 1, as no segment follows
    // it.
    const SpeedCSTime end = curve->ConvertToSpeedCSTime(TimeKey(2000.0));
    EXPECT_DOUBLE_EQ(end.start.value, 0.0);
    EXPECT_DOUBLE_EQ(end.end.value, 2000.0);
    EXPECT_DOUBLE_EQ(end.ratio.value, 1.0);
    EXPECT_DOUBLE_EQ(curve->ConvertToSourceFileTime(quarter).value, 500.0);
}

TEST(BlockCurveSpeed, SpeedCSTimeAtThePlayedEndAndOutsideThePlayedRange) {
    // Points at 0, 1000 and 2000; the block plays file time 0..1000 only.
    blocktest::BlockFixture fixture = blocktest::Timed(2000.0, 0.0, 1000.0);
    fixture.curve = CurveJson(2000.0, {{0.0}, {1000.0}, {2000.0}});
    auto block = blocktest::Read(2000.0, true, fixture);
    auto curve = block->GetCurveSpeed();
    // Time 1000 is both a curve point and the end of the played range. It is reported as the end
    // of the segment 0 to 1000 with ratio 1, not as the start of the segment 1000 to 2000, which
    // is not played.
    const SpeedCSTime atEnd = curve->ConvertToSpeedCSTime(TimeKey(1000.0));
    EXPECT_DOUBLE_EQ(atEnd.start.value, 0.0);
    EXPECT_DOUBLE_EQ(atEnd.end.value, 1000.0);
    EXPECT_DOUBLE_EQ(atEnd.ratio.value, 1.0);
    // A time outside the played range has no segment to refer to, so it becomes an empty span at
    // itself: start and end are both 1500 and the ratio is 0.
    const SpeedCSTime outside = curve->ConvertToSpeedCSTime(TimeKey(1500.0));
    EXPECT_DOUBLE_EQ(outside.start.value, 1500.0);
    EXPECT_DOUBLE_EQ(outside.end.value, 1500.0);
    EXPECT_DOUBLE_EQ(outside.ratio.value, 0.0);
    EXPECT_NEAR(curve->ConvertToSourceFileTime(curve->ConvertToSpeedCSTime(TimeKey(400.0))).value, 400.0,
                0.001);
}

// A ratio must lie within the segment. With 1.5 on the segment 0 to 1000 the conversion logs an
// error and throws instead of extrapolating to a time beyond the end.
TEST(BlockCurveSpeed, ARatioOutsideTheSegmentIsRefused) {
    auto block = BlockDuration::Create(TimeKey(3000.0), true, nullptr);
    auto curve = block->GetCurveSpeed();
    curve->Unserialize(Parse(CurveJson(3000.0, {{0.0}, {1000.0, 2.0, 2.0}, {3000.0}})));
    // Capturing starts after the curve has been read, so the expected list holds only what the
    // conversion logs.
    LogCapture log;
    EXPECT_THROW(curve->ConvertToSourceFileTime(SpeedCSTime{TimeKey(0.0), TimeKey(1000.0), ValueKey(1.5)}),
                 std::runtime_error);
    EXPECT_EQ(log.Messages(LOGLEVEL_ERROR),
              (std::vector<std::string>{"ConvertToSourceFileTime: Wrong Ratio Input."}));
}

// The range is given in the source's curve-speed time. Taking all of it must give back the same
// points, speeds and weights, and also the base speed of 2 that the target did not have before.
TEST(BlockCurveSpeed, ApplyRangeFromAWholeSourceReproducesIt) {
    auto source = FastMiddle(2.0);
    // The whole source lasts curve time 2000, curve-speed time 1000.
    auto target = std::make_shared<BlockCurveSpeed>(TimeKey(3000.0), nullptr);
    target->ApplyRangeFrom(source, TimeKey(0.0), TimeKey(1000.0));
    // The size is asserted first because the loop advances both iterators but tests only one; a
    // shorter target would otherwise be read past its end.
    ASSERT_EQ(target->GetPoints().size(), source->GetPoints().size());
    auto a = target->GetPoints().begin();
    for (auto b = source->GetPoints().begin(); b != source->GetPoints().end(); ++a, ++b) {
        EXPECT_NEAR(a->second->sourceFileTime.value, b->second->sourceFileTime.value, 1e-9);
        EXPECT_DOUBLE_EQ(a->second->speedL.value, b->second->speedL.value);
        EXPECT_DOUBLE_EQ(a->second->speedR.value, b->second->speedR.value);
        EXPECT_DOUBLE_EQ(a->second->weight.value, b->second->weight.value);
        EXPECT_NEAR(a->second->curveTime.value, b->second->curveTime.value, 1e-9);
    }
    EXPECT_NEAR(target->GetBaseSpeed().value, 2.0, 1e-9);
}

TEST(BlockCurveSpeed, CopyAndCloneTakeTheWholeCurve) {
    auto source = FastMiddle(2.0);
    auto clone = source->Clone();
    EXPECT_EQ(ToText(*clone), ToText(*source));
    // The points are copied as well, so editing a point of the clone cannot change the source.
    EXPECT_NE(clone->GetPoints().begin()->second, source->GetPoints().begin()->second);
    EXPECT_NEAR(clone->SourceFileTimeToCurveSpeedTime(TimeKey(2000.0)).value,
                source->SourceFileTimeToCurveSpeedTime(TimeKey(2000.0)).value, 1e-12);
    BlockCurveSpeed loose(TimeKey(100.0), nullptr);
    // Clone needs a shared pointer to the object itself, which a curve on the stack cannot supply.
    // Curves that may be cloned have to be held by a shared_ptr.
    EXPECT_THROW(loose.Clone(), std::bad_weak_ptr);
}

TEST(BlockCurveSpeed, CutOfAConstantCurveChangesAndLogsNothing) {
    auto curve = std::make_shared<BlockCurveSpeed>(TimeKey(5000.0), nullptr);
    const std::string before = ToText(*curve);
    LogCapture log;
    // Cut reports success although there is nothing to do: at a constant speed the part that is
    // kept has the same timing without a new point.
    EXPECT_TRUE(curve->Cut(TimeKey(2000.0), BlockSide::Left, false));
    EXPECT_EQ(ToText(*curve), before);
    EXPECT_TRUE(log.Records().empty());
}

// Cutting to the left at 1000 drops the point at 3000 and makes the point at 1000 the last one. It
// keeps its speeds of 2, but its stuck flag, set in the input, is cleared.
TEST(BlockCurveSpeed, CutAtAPointKeepsItUnstuckWithItsSpeeds) {
    auto curve = CurveFrom(3000.0, {{0.0}, {1000.0, 2.0, 2.0, true}, {3000.0}});
    curve->Cut(TimeKey(1000.0), BlockSide::Left, false);
    ASSERT_EQ(curve->GetPoints().size(), 2u);
    const BlockCurveSpeedPoint& kept = *std::prev(curve->GetPoints().end())->second;
    EXPECT_DOUBLE_EQ(kept.sourceFileTime.value, 1000.0);
    EXPECT_FALSE(kept.stuck);
    EXPECT_DOUBLE_EQ(kept.speedL.value, 2.0);
    EXPECT_DOUBLE_EQ(kept.speedR.value, 2.0);
}

// No point lies at 2000, so the cut adds one there in place of the point at 3000. Its right side
// faces time beyond the curve, which runs at speed 1.
TEST(BlockCurveSpeed, CutBetweenPointsMakesAnOuterSpeedOnePoint) {
    auto curve = FastMiddle();
    curve->Cut(TimeKey(2000.0), BlockSide::Left, false);
    ASSERT_EQ(curve->GetPoints().size(), 3u);
    const BlockCurveSpeedPoint& cut = *std::prev(curve->GetPoints().end())->second;
    EXPECT_DOUBLE_EQ(cut.sourceFileTime.value, 2000.0);
    EXPECT_DOUBLE_EQ(cut.speedR.value, 1.0);
    // The kept part keeps its timing.
    EXPECT_NEAR(CurveTimes(*curve)[1], 1000.0 / 1.5, 1e-9);
}

TEST(BlockCurveSpeed, CutLeavingOnePointAddsAnEdgePoint) {
    // Without an owner the edge is the curve's own end: the duration point comes back.
    auto loose = FastMiddle();
    // No point lies to the right of 3000, so the cut alone would leave a single point, too few for
    // a segment. A second one is added, and the curve starts at 0 again.
    loose->Cut(TimeKey(3000.0), BlockSide::Right, false);
    ASSERT_EQ(loose->GetPoints().size(), 2u);
    EXPECT_DOUBLE_EQ(loose->GetPoints().begin()->second->sourceFileTime.value, 0.0);

    // A block playing file time 0..2000 of 3000: the played range's end edge is added.
    blocktest::BlockFixture fixture = blocktest::Timed(3000.0, 0.0, 2000.0);
    fixture.curve = CurveJson(3000.0, {{0.0}, {1000.0, 2.0, 2.0}, {3000.0}});
    auto block = blocktest::Read(3000.0, true, fixture);
    auto curve = block->GetCurveSpeed();
    // The played end is worked out from the block's own range, start plus length, which comes to
    // about 2000. The added point lands there and not at 0, since this curve has an owner.
    const TimeKey playedEnd = block->GetSourceFileRange().start + block->GetSourceFileRange().length;
    curve->Cut(TimeKey(3000.0), BlockSide::Right, false);
    ASSERT_EQ(curve->GetPoints().size(), 2u);
    EXPECT_NEAR(curve->GetPoints().begin()->second->sourceFileTime.value, playedEnd.value, 0.001);
}

TEST(BlockCurveSpeed, FindAdjacentPointsAndMakePointAt) {
    auto curve = FastMiddle();
    // The pointer starts out set, so the later null results show that the function clears it when
    // no point matches, rather than leaving an old value behind.
    std::shared_ptr<BlockCurveSpeedPoint> exact = std::make_shared<BlockCurveSpeedPoint>();
    // On an exact hit the neighbours exclude the matching point itself: asking for 1000 gives 0
    // and 3000.
    AdjacentPoints around = BlockCurveSpeed::FindAdjacentPoints(TimeKey(1000.0), curve->GetPoints(), &exact);
    ASSERT_TRUE(exact && around.previous && around.next);
    EXPECT_DOUBLE_EQ(exact->sourceFileTime.value, 1000.0);
    EXPECT_DOUBLE_EQ(around.previous->sourceFileTime.value, 0.0);
    EXPECT_DOUBLE_EQ(around.next->sourceFileTime.value, 3000.0);
    around = BlockCurveSpeed::FindAdjacentPoints(TimeKey(500.0), curve->GetPoints(), &exact);
    EXPECT_EQ(exact, nullptr);
    EXPECT_DOUBLE_EQ(around.next->sourceFileTime.value, 1000.0);
    around = BlockCurveSpeed::FindAdjacentPoints(TimeKey(1.0), CurvePointMap(), &exact);
    EXPECT_TRUE(!around.previous && !around.next && !exact);

    // A null result means that a point already exists at this time, so callers must check before
    // using the pointer.
    EXPECT_EQ(curve->MakePointAt(TimeKey(1000.0)), nullptr);
    const auto outside = curve->MakePointAt(TimeKey(4000.0));
    ASSERT_TRUE(outside);
    EXPECT_DOUBLE_EQ(outside->speedL.value, 1.0);
    EXPECT_DOUBLE_EQ(outside->speedR.value, 1.0);
    // MakePointAt only computes a point. The curve still has its three, and inserting the new one
    // is left to the caller.
    EXPECT_EQ(curve->GetPoints().size(), 3u);
}

// The speeds of a made point are chosen so that splitting a segment there does not change the
// timing. The point at 2200 is put into a second curve, and the times of the old points are
// compared.
TEST(BlockCurveSpeed, AnInsertedMadePointKeepsEveryOtherCurveTime) {
    auto curve = FastMiddle();
    const std::vector<double> before = CurveTimes(*curve);
    const auto made = curve->MakePointAt(TimeKey(2200.0));
    ASSERT_TRUE(made);
    std::vector<Point> points{{0.0, 1.0, 1.0},
                              {1000.0, 2.0, 2.0},
                              {2200.0, made->speedL.value, made->speedR.value},
                              {3000.0, 1.0, 1.0}};
    auto inserted = CurveFrom(3000.0, points);
    const std::vector<double> after = CurveTimes(*inserted);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_NEAR(after[0], before[0], 1e-9);
    EXPECT_NEAR(after[1], before[1], 1e-9);
    EXPECT_NEAR(after[2], curve->SourceFileTimeToCurveTime(TimeKey(2200.0)).value, 1e-9);
    // The insertion shifts the last point from index 2 to index 3, and its time must still be
    // 2000.
    EXPECT_NEAR(after[3], before[2], 1e-9);
}

// Refusals come in two kinds. Input that is not an object or lacks a member returns false; a
// member of the wrong type or a value that must be positive but is not, such as a zero speed,
// throws. In both kinds the curve's JSON must stay as it was.
TEST(BlockCurveSpeedJson, ARefusedCurveKeepsItsOldState) {
    auto curve = FastMiddle(2.0);
    const std::string before = ToText(*curve);
    struct Case {
        std::string json;
        bool throws;
    };
    const std::string good = CurveJson(1000.0, {{0.0}, {1000.0}}, 1.0, 40.0);
    const std::vector<Case> cases{
        {"[]", false},
        {"{\"framedur\":40,\"duration\":1000,\"baseSpeed\":1}", false},
        // The second point lacks "speedR".
        {"{\"framedur\":40,\"duration\":1000,\"baseSpeed\":1,\"points\":[{\"sourceFileTime\":0,\"weight\":0."
         "3,"
         "\"stuck\":false,\"speedL\":1,\"speedR\":1,\"curveTime\":0},{\"sourceFileTime\":1000,\"weight\":0.3,"
         "\"stuck\":false,\"speedL\":1,\"curveTime\":0}]}",
         false},
        {"{\"framedur\":\"40\",\"duration\":1000,\"baseSpeed\":1,\"points\":[]}", true},
        {"{\"framedur\":0,\"duration\":1000,\"baseSpeed\":1,\"points\":[]}", true},
        {"{\"framedur\":40,\"duration\":-1,\"baseSpeed\":1,\"points\":[]}", true},
        {"{\"framedur\":40,\"duration\":1000,\"baseSpeed\":0,\"points\":[]}", true},
        {"{\"framedur\":40,\"duration\":1000,\"baseSpeed\":1,\"points\":{}}", true},
        {CurveJson(1000.0, {{0.0, 1.0, 0.0}, {1000.0}}), true},
    };
    for (const Case& c : cases) {
        if (c.throws) {
            EXPECT_THROW(curve->Unserialize(Parse(c.json)), SerializationException) << c.json;
        } else {
            EXPECT_FALSE(curve->Unserialize(Parse(c.json))) << c.json;
        }
        EXPECT_EQ(ToText(*curve), before) << c.json;
    }
    // After all the refusals the same curve still accepts sound input, and the frame duration of
    // 40 shows that the new values were taken.
    EXPECT_TRUE(curve->Unserialize(Parse(good)));
    EXPECT_DOUBLE_EQ(curve->GetFrameDuration().value, 40.0);
}

// These inputs are well formed but cannot make a segment, so they fail with the refresh's own
// error and a runtime_error, not by returning false. The old curve must survive even though the
// failure comes this late.
TEST(BlockCurveSpeedJson, TooFewPointsFailLikeTheRefreshAndKeepTheOldCurve) {
    auto curve = FastMiddle();
    const std::string before = ToText(*curve);
    // The last input has two points only 0.0000001 apart. They count as one, so it fails just like
    // the empty list and the single point.
    for (const std::string& json :
         {CurveJson(1000.0, {}), CurveJson(1000.0, {{5.0}}), CurveJson(1000.0, {{5.0}, {5.0000001}})}) {
        // A new capture for each input keeps the expected list at one message.
        LogCapture log;
        EXPECT_THROW(curve->Unserialize(Parse(json)), std::runtime_error) << json;
        EXPECT_EQ(log.Messages(LOGLEVEL_ERROR),
                  (std::vector<std::string>{"RefreshPoints:: wrong points's size"}));
        EXPECT_EQ(ToText(*curve), before);
    }
}

}  // namespace
