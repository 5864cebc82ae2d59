/*
 * Exercises curves built from key points: a position curve, whose points carry a time beside their
 * place, and a value curve, where x itself is the time. Key points are added, neighbouring ones
 * form segments, and ValueAt finds the value for a time from these. Changes by dragging run
 * through BeginEdit, the move calls and EndEdit, which either keeps the result or puts the old
 * positions back. A position curve and its time map pass added, removed and moved key points on to
 * each other while the curve lives. The JSON form must be taken whole or refused whole.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/Easing.h"
#include "src/model/effectmodel/Attribute/PositionCurve.h"
#include "src/model/effectmodel/Attribute/PositionTimeMap.h"
#include "src/model/effectmodel/Attribute/ValueKeyCurve.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using Ptr = std::shared_ptr<BezierPoint>;

void ExpectPair(const PairF& actual, double x, double y, double tolerance = 1e-6) {
    EXPECT_NEAR(actual.x.value, x, tolerance);
    EXPECT_NEAR(actual.y.value, y, tolerance);
}

// The value needs a variable of its own because AddKeyPoint takes it by reference and may write to
// it: a value curve replaces x with the time.
Ptr Add(AttributeCurve& curve, double time, double x, double y) {
    PairF value(x, y);
    return curve.AddKeyPoint(time, value, 0);
}

// Gives the message of a refusal, or an empty string if the text was accepted, in which case the
// curve has taken on the new content. No expected message is found in an empty string, so an
// accepted text fails the caller's check.
std::string ErrorOf(AttributeCurve& curve, const char* text) {
    rapidjson::Document document;
    document.Parse(text);
    try {
        curve.Unserialize(document);
    } catch (const SerializationException& error) {
        return error.what();
    }
    return "";
}

}  // namespace

TEST(CurveAttribute, EmptyCurveGivesItsDefault) {
    PositionCurve position(10);
    ExpectPair(position.ValueAt(3, false), 0.5, 0.5);
    // -1 stands for "no key point", a time no key point can have, since times below 0 are refused.
    EXPECT_EQ(position.GetFirstKeyTime().value, -1);
    EXPECT_EQ(position.GetLastKeyTime().value, -1);
    EXPECT_TRUE(position.GetCurvePoints().empty());
    EXPECT_FALSE(position.OffsetValues(PairF(1, 1)));
    rapidjson::Document document;
    // An empty curve leaves the member out instead of writing an empty array.
    EXPECT_FALSE(position.Serialize(document).HasMember("pointMap"));
    ValueKeyCurve values(10, 7);
    // A value curve's default is a single number, given as y, with x at 0.
    ExpectPair(values.ValueAt(3, false), 0, 7);

    // On an empty curve the new point takes the value the curve had there, which is the default.
    // Times outside 0 to 10, the curve's duration, add nothing.
    Ptr added = position.AddKeyPointAt(2);
    ASSERT_TRUE(added);
    ExpectPair(added->GetPos(), 0.5, 0.5);
    EXPECT_EQ(position.AddKeyPointAt(-0.5), nullptr);
    EXPECT_EQ(position.AddKeyPointAt(10.5), nullptr);
}

TEST(CurveAttribute, ValueWithOneAndTwoKeyPoints) {
    PositionCurve curve(10);
    Ptr first = Add(curve, 1, 0, 0);
    // A single key point gives its value at each time, before and after it, and there is no
    // segment to ask for.
    ExpectPair(curve.ValueAt(0, false), 0, 0);
    ExpectPair(curve.ValueAt(9, false), 0, 0);
    EXPECT_EQ(curve.GetCurvePointOf(first), nullptr);
    EXPECT_EQ(curve.GetPrevCurvePointOf(first), nullptr);

    Ptr last = Add(curve, 3, 4, 0);
    struct Case {
        double time;
        double x;
    };
    // The path runs from x = 0 at time 1 to x = 4 at time 3, so time 2 gives 2. At 0.5 and 4,
    // outside the key points, the nearest one's value holds.
    for (const Case& c : {Case{0.5, 0}, Case{1, 0}, Case{2, 2}, Case{3, 4}, Case{4, 4}}) {
        ExpectPair(curve.ValueAt(c.time, false), c.x, 0);
    }
    // Hold keeps the earlier value; an unknown code counts as linear.
    ASSERT_TRUE(curve.SetKeyPointInterpolation(first, easing::kHold));
    ExpectPair(curve.ValueAt(2.5, false), 0, 0);
    ASSERT_TRUE(curve.SetKeyPointInterpolation(first, 999));
    // Linear again: (2.5 - 1) / 2 = 0.75 of the way, and 0.75 * 4 = 3.
    ExpectPair(curve.ValueAt(2.5, false), 3, 0);
    // An easing re-times the same path.
    ASSERT_TRUE(curve.SetKeyPointInterpolation(first, 242));
    // Linear timing would give exactly 1.0 here, a quarter of the way, so a larger value shows
    // that the easing is at work.
    EXPECT_GT(curve.ValueAt(1.5, false).x.value, 1.0);
    // The time matches the first key point but the place does not, so the point is not recognised.
    // Both are needed to find a stored point.
    EXPECT_FALSE(curve.SetKeyPointInterpolation(std::make_shared<BezierPoint>(9.0, 9.0, TimeKey(1.0)), 240));
}

TEST(CurveAttribute, AddKeyPointAtKeepsThePath) {
    PositionCurve curve(10);
    Add(curve, 1, 0, 0);
    Ptr middle = Add(curve, 3, 4, 4);
    Ptr last = Add(curve, 5, 8, 0);
    // Smoothing the middle point bends the segments on both sides, so the split below has a real
    // curve to preserve.
    ASSERT_TRUE(curve.SetKeyPointCurveType(middle, 1));
    PairF before[5];
    const double times[5] = {1.5, 2.2, 2.7, 3.6, 4.4};
    for (int i = 0; i < 5; ++i) before[i] = curve.ValueAt(times[i], true);
    // The arc length of the segment from time 1 to 3. It is read before the split because the
    // split replaces this segment with two, whose lengths must add up to it.
    const double arcBefore = curve.GetCurvePoints()[0]->GetLength().value;

    Ptr added = curve.AddKeyPointAt(2);
    ASSERT_TRUE(added);
    EXPECT_EQ(curve.GetKeyPointCount(), 4u);
    EXPECT_EQ(curve.GetKeyPointAt(2), added);
    const auto segments = curve.GetCurvePoints();
    // Fatal, because the checks below index the three segments.
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_NEAR(segments[0]->GetLength().value + segments[1]->GetLength().value, arcBefore, 1e-6);
    // Points off the split segment are where they were.
    for (int i = 3; i < 5; ++i)
        ExpectPair(curve.ValueAt(times[i], true), before[i].x.value, before[i].y.value);

    // Times closer than about a thousandth count as the same: 1.0004 gives back the point at 1
    // instead of adding one beside it, while 1.002 is already too far away to find it.
    EXPECT_EQ(curve.AddKeyPointAt(1.0004), curve.GetKeyPointAt(1));
    EXPECT_EQ(curve.GetKeyPointAt(1.002), nullptr);
    // The segments are in time order, and a key point owns the one that starts at it. The last
    // point therefore has a previous segment but none of its own.
    EXPECT_EQ(curve.GetPrevCurvePointOf(last), segments[2]);
    EXPECT_EQ(curve.GetCurvePointOf(last), nullptr);
    EXPECT_EQ(curve.GetCurvePointOf(middle), segments[2]);
}

TEST(CurveAttribute, CurveTypeSmoothsFromNeighbours) {
    PositionCurve curve(10);
    Ptr a = Add(curve, 1, 0, 0);
    Ptr b = Add(curve, 2, 6, 0);
    Ptr c = Add(curve, 3, 12, 0);
    // The result says whether anything changed. The point already has type 0, and the second
    // request for type 1 further down gives false for the same reason.
    EXPECT_FALSE(curve.SetKeyPointCurveType(b, 0));
    ASSERT_TRUE(curve.SetKeyPointCurveType(b, 1));
    // A sixth of the chord from a to c, along it.
    ExpectPair(b->GetNextControl()->GetPos(), 8, 0);
    // The chord is 12 long and a sixth of it is 2, so the handles lie at 6 + 2 = 8 and 6 - 2 = 4.
    ExpectPair(b->GetPrevControl()->GetPos(), 4, 0);
    // Only the smoothed point gets handles here; its neighbour keeps type 0 and unset ones. A
    // value curve differs and sets the neighbour's handle too.
    EXPECT_FALSE(a->GetNextControl()->IsValid());
    EXPECT_FALSE(curve.SetKeyPointCurveType(b, 1));
    (void)c;
}

TEST(CurveAttribute, EditProtocol) {
    PositionCurve curve(10);
    Ptr a = Add(curve, 1, 0, 0);
    Ptr b = Add(curve, 3, 4, 0);
    // Without an open edit, ending and moving do nothing and say so. A point that matches no
    // stored one does not open an edit.
    EXPECT_FALSE(curve.EndEdit(true));
    EXPECT_FALSE(curve.BeginEdit(std::make_shared<BezierPoint>(7.0, 7.0, TimeKey(1.0)), false));
    EXPECT_FALSE(curve.IsEditing());
    EXPECT_EQ(curve.MoveEditPointY(3, 0), nullptr);

    // A copy with the same time and place finds the stored point.
    ASSERT_TRUE(curve.BeginEdit(std::make_shared<BezierPoint>(0.0, 0.0, TimeKey(1.0)), false));
    PairF moved(1, 1);
    // The stored point is returned and moved, not the copy that was passed in to find it.
    EXPECT_EQ(curve.MoveEditPoint(moved, 0), a);
    ExpectPair(a->GetPos(), 1, 1);
    // A second BeginEdit first puts the first edit's positions back.
    ASSERT_TRUE(curve.BeginEdit(b, false));
    ExpectPair(a->GetPos(), 0, 0);
    PairF far(9, 9);
    curve.MoveEditPoint(far, 0);
    // Ending with false drops the edit: the old position comes back and the result is false,
    // although an edit was open.
    EXPECT_FALSE(curve.EndEdit(false));
    ExpectPair(b->GetPos(), 4, 0);
    // The segments must follow the restored position as well, not just the key point.
    ExpectPair(curve.ValueAt(3, false), 4, 0);

    // Non-finite input changes nothing.
    ASSERT_TRUE(curve.BeginEdit(b, false));
    PairF bad(std::nan(""), 0);
    // A refused move leaves the edit open, so EndEdit(true) below still succeeds.
    EXPECT_EQ(curve.MoveEditPoint(bad, 0), nullptr);
    ExpectPair(b->GetPos(), 4, 0);
    EXPECT_TRUE(curve.EndEdit(true));
    PairF infinite(std::numeric_limits<double>::infinity(), 1);
    EXPECT_EQ(curve.AddKeyPoint(5, infinite, 0), nullptr);
    EXPECT_EQ(curve.GetKeyPointCount(), 2u);
    // The refusal has to come before either side is touched, or the curve and its time map would
    // hold different numbers of points.
    EXPECT_EQ(curve.GetTimeMap()->GetKeyPointCount(), 2u);
    EXPECT_FALSE(curve.OffsetValues(PairF(std::nan(""), 0)));

    // A control under edit, with the opposite handle turned away.
    ASSERT_TRUE(curve.SetKeyPointCurveType(a, 1));
    a->GetPrevControl()->SetPos(PairF(-1, 0));
    ASSERT_TRUE(curve.BeginEdit(a->GetNextControl(), false));
    PairF up(0, 2);
    EXPECT_EQ(curve.MoveEditPoint(up, 1), a->GetNextControl());
    // With 1 as second argument the opposite handle turns to stay in line but keeps its own
    // length: the dragged one points up with length 2, the other points down with length 1.
    ExpectPair(a->GetPrevControl()->GetPos(), 0, -1);
    EXPECT_TRUE(curve.EndEdit(true));
    // With false as second argument this key point was accepted above; with true it is refused.
    EXPECT_FALSE(curve.BeginEdit(a, true));
}

TEST(CurveAttribute, PositionCurveMirrorsIntoItsTimeMap) {
    PositionCurve curve(10);
    auto map = curve.GetTimeMap();
    Ptr point = Add(curve, 4, 0.2, 0.7);
    ASSERT_TRUE(point);
    Ptr mapped = map->GetKeyPointAt(4);
    ASSERT_TRUE(mapped);
    // A new key point in the map has its time on both axes, so at first the map leaves the timing
    // unchanged.
    ExpectPair(mapped->GetPos(), 4, 4);
    EXPECT_TRUE(curve.RemoveKeyPoint(point));
    EXPECT_EQ(map->GetKeyPointCount(), 0u);
    EXPECT_EQ(curve.GetKeyPointCount(), 0u);

    // Removing on the map removes on the curve too, once.
    Add(curve, 2, 0.1, 0.1);
    Add(curve, 6, 0.9, 0.9);
    // The removal passes from the map to the curve and must not come back round: the count goes
    // from two to one, not to zero.
    EXPECT_TRUE(map->RemoveKeyPoint(map->GetKeyPointAt(2)));
    EXPECT_EQ(curve.GetKeyPointCount(), 1u);

    // Moving a key point in time moves both.
    Ptr moving = curve.GetKeyPointAt(6);
    ASSERT_TRUE(curve.BeginEdit(moving, false));
    // On a position curve this x is the time axis, so the key point moves from 6 to 7 while its
    // place stays at 0.9, 0.9.
    curve.MoveEditPointX(7, 0);
    EXPECT_TRUE(curve.EndEdit(true));
    EXPECT_EQ(curve.GetKeyPointAt(7), moving);
    EXPECT_TRUE(map->GetKeyPointAt(7));
    EXPECT_EQ(map->GetKeyPointAt(6), nullptr);
    ExpectPair(moving->GetPos(), 0.9, 0.9);

    ExpectPair(curve.ValueAt(1, false), 0.9, 0.9);
    EXPECT_TRUE(curve.OffsetValues(PairF(0.1, -0.2)));
    ExpectPair(moving->GetPos(), 1.0, 0.7);
}

TEST(CurveAttribute, TimeMapOutlivingItsCurveMirrorsNothing) {
    // Declared outside the inner block so that the map outlives the curve it came from.
    std::shared_ptr<PositionTimeMap> map;
    {
        PositionCurve curve(10);
        map = curve.GetTimeMap();
        EXPECT_TRUE(map->HasOwner());
    }
    EXPECT_FALSE(map->HasOwner());
    PairF value(3, 3);
    // Without an owner the map still works as a curve of its own; adding and removing must not
    // reach for the destroyed curve.
    ASSERT_TRUE(map->AddKeyPoint(3, value, 0));
    EXPECT_TRUE(map->RemoveKeyPoint(map->GetKeyPointAt(3)));
    auto clone = map->Clone();
    EXPECT_FALSE(static_cast<PositionTimeMap&>(*clone).HasOwner());
}

TEST(CurveAttribute, JsonFormRoundTripsAndRefusesBadKinds) {
    PositionCurve curve(10);
    Add(curve, 1, 0.1, 0.2);
    Add(curve, 3, 0.5, 0.6);
    rapidjson::Document document;
    rapidjson::Value json = curve.Serialize(document);
    ASSERT_TRUE(json["pointMap"].IsArray());
    EXPECT_EQ(json["pointMap"].Size(), 2u);

    // Starts with a duration of 1, so the 10 found afterwards must come from the JSON.
    PositionCurve read(1);
    read.Unserialize(json);
    EXPECT_NEAR(read.GetDuration().value, 10, 1e-12);
    EXPECT_EQ(read.GetKeyPointCount(), 2u);
    // Reading does not fill the time map, although adding key points one by one does. Clone
    // differs and copies the map's points too.
    EXPECT_EQ(read.GetTimeMap()->GetKeyPointCount(), 0u);
    ExpectPair(read.ValueAt(2, false), curve.ValueAt(2, false).x.value, curve.ValueAt(2, false).y.value);

    auto clone = curve.Clone();
    auto& copied = static_cast<PositionCurve&>(*clone);
    EXPECT_EQ(copied.GetTimeMap()->GetKeyPointCount(), 2u);
    EXPECT_NE(copied.GetKeyPointAt(1), curve.GetKeyPointAt(1));
    ValueKeyCurve values(10, 0);
    // The two kinds of curve cannot be copied into each other, in either direction.
    EXPECT_FALSE(values.CopyFrom(curve));
    EXPECT_FALSE(curve.CopyFrom(values));

    EXPECT_NE(ErrorOf(read, "[]").find("AttributeCurve value is not object"), std::string::npos);
    // Each text breaks one thing: a default coordinate is missing, the duration is a string, the
    // points are an object, and a point has nothing but its time.
    EXPECT_NE(ErrorOf(read, R"({"duration":1,"defaultPosX":0})").find("value lost key information"),
              std::string::npos);
    EXPECT_NE(ErrorOf(read, R"({"duration":"1","defaultPosX":0,"defaultPosY":0})").find("wrong duration"),
              std::string::npos);
    EXPECT_NE(ErrorOf(read, R"({"duration":1,"defaultPosX":0,"defaultPosY":0,"pointMap":{}})")
                  .find("points is not array"),
              std::string::npos);
    EXPECT_NE(ErrorOf(read, R"({"duration":1,"defaultPosX":0,"defaultPosY":0,"pointMap":[{"time":1}]})")
                  .find("lost key information"),
              std::string::npos);
    // Refused objects leave the curve whole; an object without points keeps the existing ones.
    EXPECT_NEAR(read.GetDuration().value, 10, 1e-12);
    EXPECT_EQ(read.GetKeyPointCount(), 2u);
    rapidjson::Document bare;
    bare.Parse(R"({"duration":20,"defaultPosX":0,"defaultPosY":0})");
    read.Unserialize(bare);
    EXPECT_EQ(read.GetKeyPointCount(), 2u);
    EXPECT_NEAR(read.GetDuration().value, 20, 1e-12);
}

TEST(CurveValueKey, AddingAndDraggingKeepsTimeSingleValued) {
    ValueKeyCurve curve(10, 0);
    // The 7 is only a starting x. On a value curve x has to equal the time, so the call overwrites
    // it with 2.5 in the caller's variable as well.
    PairF value(7, 4);
    Ptr first = curve.AddKeyPoint(2.5, value, 0);
    ASSERT_TRUE(first);
    ExpectPair(value, 2.5, 4);
    ExpectPair(first->GetPos(), 2.5, 4);
    EXPECT_EQ(first->GetCurveType(), 0);
    EXPECT_FALSE(first->GetNextControl()->IsValid());
    PairF late(0, 1);
    EXPECT_EQ(curve.AddKeyPoint(10.2, late, 0), nullptr);

    // An existing key point is moved, not doubled.
    PairF again(0, 5);
    // Being 0.0004 away counts as the same key point. It takes over the new value and also the new
    // time, so the count stays at one.
    EXPECT_EQ(curve.AddKeyPoint(2.5004, again, 0), first);
    EXPECT_EQ(curve.GetKeyPointCount(), 1u);
    ExpectPair(first->GetPos(), 2.5004, 5);

    ValueKeyCurve drag(10, 0);
    PairF p1(0, 1), p2(0, 2), p3(0, 3);
    Ptr a = drag.AddKeyPoint(0.5, p1, 0);
    Ptr b = drag.AddKeyPoint(1, p2, 0);
    Ptr c = drag.AddKeyPoint(3, p3, 0);
    ASSERT_TRUE(drag.SetKeyPointCurveType(b, 1));
    // Smoothing b also sets the handle of a that faces it, a sixth of the 0.5 gap between them
    // away from a, level with its value.
    ExpectPair(a->GetNextControl()->GetPos(), 0.5 + 0.5 / 6, 1);

    ASSERT_TRUE(drag.BeginEdit(b, false));
    // Dropping the point exactly on a neighbour's time stops 0.001 short of it, at 2.999 here and
    // 0.501 below, so no two key points share a time.
    drag.MoveEditPointX(3, 0);
    EXPECT_NEAR(b->GetPosX().value, 2.999, 1e-9);
    drag.MoveEditPointX(0.5, 0);
    EXPECT_NEAR(b->GetPosX().value, 0.501, 1e-9);
    // A drag may pass a neighbour: the point goes beyond the one at 3 and is held only by the
    // curve's duration of 10.
    drag.MoveEditPointX(20, 0);
    EXPECT_NEAR(b->GetPosX().value, 10, 1e-9);
    EXPECT_FALSE(drag.EndEdit(false));
    EXPECT_NEAR(b->GetPosX().value, 1, 1e-9);
    EXPECT_EQ(drag.GetKeyPointAt(1), b);

    // The next handle of the point at 1 stays between 1 and 1 + 0.99 * 2.
    ASSERT_TRUE(drag.BeginEdit(b->GetNextControl(), false));
    PairF beyond(5, 2);
    drag.MoveEditPoint(beyond, 0);
    EXPECT_NEAR(b->GetNextControl()->GetPosX().value, 2.98, 1e-9);
    // A handle may not reach back before its own key point, so 0.2 becomes 1.
    PairF behind(0.2, 2);
    drag.MoveEditPoint(behind, 0);
    EXPECT_NEAR(b->GetNextControl()->GetPosX().value, 1, 1e-9);
    EXPECT_TRUE(drag.EndEdit(true));

    // The search goes by value alone: x is 99, far from any point, yet 2.05 lies within 0.1 of the
    // value 2.
    EXPECT_EQ(drag.FindKeyPointNear(PairF(99, 2.05), 0.1, 0), b);
    EXPECT_EQ(drag.FindKeyPointNear(PairF(99, 1.05), 0.1, 1), nullptr);
    // Only the value moves, from 3 to 4. The 5 given for x is ignored, since shifting x would
    // change the times.
    EXPECT_TRUE(drag.OffsetValues(PairF(5, 1)));
    ExpectPair(c->GetPos(), 3, 4);
    (void)first;
}
