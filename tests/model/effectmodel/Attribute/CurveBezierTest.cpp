/*
 * Checks the parts a curve is made of: key points with a handle on each side, and the segment
 * drawn between two key points. A key point either carries its own time or uses its x as time, and
 * moving it carries along the handles that are set. A segment turns a time into a parameter from 0
 * to 1 and that into a place, and it can be split in two without changing the path. A handle
 * shapes the segment only if it is set and does not lie on the far key point. Positions that are
 * not finite are refused before anything moves.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "src/foundation/log/CLog.h"
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierCurve.h"
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierPoint.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using Ptr = std::shared_ptr<BezierPoint>;

// The point has to be owned by a shared pointer, because its handles find their parent through a
// weak one. A time of -1 makes the point use its x as time.
Ptr Key(double x, double y, double time) {
    return std::make_shared<BezierPoint>(x, y, TimeKey(time));
}

void ExpectPair(const PairF& actual, double x, double y, double tolerance = 1e-6) {
    EXPECT_NEAR(actual.x.value, x, tolerance);
    EXPECT_NEAR(actual.y.value, y, tolerance);
}

// A cubic segment: handles at a third and two thirds, lifted above the chord.
struct CubicFixture {
    Ptr start = Key(0, 0, 0);
    Ptr end = Key(9, 0, 3);
    CubicFixture() {
        // Both ends get curve type 1, so that the handles set below shape the segment.
        start->SetCurveType(1);
        end->SetCurveType(1);
        start->GetNextControl()->SetPos(PairF(3, 6));
        end->GetPrevControl()->SetPos(PairF(6, 6));
    }
};

// The returned value is a deep copy, but its memory comes from the document's allocator, so the
// caller has to keep the document alive as long as the value.
rapidjson::Value Parse(rapidjson::Document& document, const char* text) {
    document.Parse(text);
    return rapidjson::Value(document, document.GetAllocator());
}

}  // namespace

TEST(CurveBezierPoint, TimeAxisFollowsTheSignOfTheTime) {
    auto xTime = Key(0.3, 1, -1);
    EXPECT_TRUE(xTime->UsesPosXAsTime());
    EXPECT_NEAR(xTime->GetTime().value, 0.3, 1e-12);
    // Slightly below zero still counts as a time of its own, so rounding errors around 0 do not
    // switch the point over to its x axis.
    auto ownTime = Key(0.3, 1, -0.0005);
    EXPECT_FALSE(ownTime->UsesPosXAsTime());
    EXPECT_NEAR(ownTime->GetTime().value, -0.0005, 1e-12);
    // A point whose x is its time moves horizontally when given a time.
    xTime->SetTime(2.0);
    ExpectPair(xTime->GetPos(), 2.0, 1.0);
}

TEST(CurveBezierPoint, ControlsStartUnsetAndFollowTheirKeyPoint) {
    auto point = Key(1, 1, 0);
    // Both handles exist from the start but are not valid until they get a position. Code that
    // uses one has to ask IsValid, not test for null.
    ASSERT_TRUE(point->GetPrevControl() && point->GetNextControl());
    EXPECT_FALSE(point->GetPrevControl()->IsValid());
    EXPECT_EQ(point->GetNextControl()->GetParent(), point);
    EXPECT_EQ(point->GetParent(), nullptr);

    point->GetNextControl()->SetPos(PairF(2, 3));
    point->SetPos(PairF(1.5, 0.5));
    // The key point moved by (0.5, -0.5), so the handle at (2, 3) goes to (2.5, 2.5). The unset
    // handle is not moved and stays unset.
    ExpectPair(point->GetNextControl()->GetPos(), 2.5, 2.5);
    EXPECT_FALSE(point->GetPrevControl()->IsValid());
}

TEST(CurveBezierPoint, NonFinitePositionsAreRefusedWithoutMovingAnything) {
    auto point = Key(1, 1, 0);
    point->GetNextControl()->SetPos(PairF(2, 2));
    std::string logged;
    // The function holds a reference to the local string, so it has to be taken out again before
    // the test ends.
    CLogSetLogFunc([&](const CLogRecord& record) { logged += record.message; });
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(point->SetPos(PairF(bad, 0)), std::runtime_error);
        EXPECT_THROW(point->SetPosY(bad), std::runtime_error);
    }
    // A finite target whose dragged control would overflow is refused whole as well.
    auto farHandle = Key(1, 1, 0);
    // The move adds about 1.7e308 to the handle's 1e308, which exceeds the largest double, about
    // 1.8e308. The handles must therefore be checked before the key point is moved.
    farHandle->GetNextControl()->SetPos(PairF(1e308, 1));
    EXPECT_THROW(farHandle->SetPos(PairF(1.7e308, 1)), std::runtime_error);
    ExpectPair(farHandle->GetPos(), 1, 1);
    CLogSetLogFunc(nullptr);
    EXPECT_NE(logged.find("Wrong BezierPoint Pos"), std::string::npos);
    ExpectPair(point->GetPos(), 1, 1);
    ExpectPair(point->GetNextControl()->GetPos(), 2, 2);
}

TEST(CurveBezierPoint, ParentOfAPointNobodyOwnsIsABadWeakPointer) {
    // A point on the stack has no shared owner, so the handle's weak reference to it cannot be
    // turned into a shared one.
    BezierPoint loose(1.0, 1.0, TimeKey(0.0));
    EXPECT_THROW(loose.GetNextControl()->GetParent(), std::bad_weak_ptr);
}

TEST(CurveBezierPoint, SaveAndRestoreCoverTheControls) {
    auto point = Key(1, 1, 0);
    point->GetPrevControl()->SetPos(PairF(0, 1));
    // With true the handles are saved as well. The move drags the previous one to (4, 5), and the
    // restore brings both back.
    point->SavePosition(true);
    point->SetPos(PairF(5, 5));
    point->RestorePosition();
    ExpectPair(point->GetPos(), 1, 1);
    ExpectPair(point->GetPrevControl()->GetPos(), 0, 1);
}

TEST(CurveBezierPoint, CloneIsADeepCopy) {
    auto point = Key(1, 2, 7);
    point->SetCurveType(1);
    point->SetIntpType(245);
    point->SetMarked(true);
    point->GetNextControl()->SetPos(PairF(3, 4));
    auto copy = point->Clone();
    EXPECT_NE(copy, point);
    EXPECT_NE(copy->GetNextControl(), point->GetNextControl());
    // The copy's handles must name the copy as parent; pointing to the original would tie the two
    // points together.
    EXPECT_EQ(copy->GetNextControl()->GetParent(), copy);
    ExpectPair(copy->GetNextControl()->GetPos(), 3, 4);
    EXPECT_FALSE(copy->GetPrevControl()->IsValid());
    EXPECT_NEAR(copy->GetTime().value, 7, 1e-12);
    EXPECT_EQ(copy->GetCurveType(), 1);
    EXPECT_EQ(copy->GetIntpType(), 245);
    EXPECT_TRUE(copy->IsMarked());
}

TEST(CurveBezierPoint, SlopeFormsAreEmptyForAVerticalControl) {
    auto point = Key(1, 1, 0);
    point->GetNextControl()->SetPos(PairF(3, 2));
    auto slope = point->GetSlopeToNext();
    ASSERT_TRUE(slope);
    // The result keeps the handle's x and puts the slope in y: from (1, 1) to (3, 2) this is 1 / 2
    // = 0.5. A handle straight above or below its point would divide by zero and gives null
    // instead.
    ExpectPair(slope->GetPos(), 3, 0.5);
    point->GetPrevControl()->SetPos(PairF(1, 0));
    EXPECT_EQ(point->GetSlopeFromPrev(), nullptr);
}

TEST(CurveBezierPoint, JsonRoundTripAndRefusals) {
    auto point = Key(1.5, -2, 4);
    point->SetCurveType(1);
    point->SetIntpType(250);
    point->GetNextControl()->SetPos(PairF(2, -1));
    rapidjson::Document document;
    rapidjson::Value json = point->Serialize(document);
    ASSERT_TRUE(json.HasMember("prevControl") && json.HasMember("nextControl"));
    // An unset handle is written as an object without coordinates, and reading it back leaves the
    // handle unset.
    EXPECT_FALSE(json["prevControl"].HasMember("PosX"));
    EXPECT_FALSE(json["prevControl"].HasMember("PosY"));
    EXPECT_FALSE(json.HasMember("RefPosX"));

    // Starts as a point that uses x as time, so the false flag found after reading must have come
    // from the JSON.
    auto read = Key(0, 0, -1);
    read->Unserialize(json);
    ExpectPair(read->GetPos(), 1.5, -2);
    EXPECT_FALSE(read->UsesPosXAsTime());
    EXPECT_NEAR(read->GetTime().value, 4, 1e-12);
    EXPECT_EQ(read->GetIntpType(), 250);
    ExpectPair(read->GetNextControl()->GetPos(), 2, -1);
    EXPECT_FALSE(read->GetPrevControl()->IsValid());

    struct Case {
        const char* text;
        const char* message;
    };
    // The texts fail in turn on the outer type, a missing intpType, a string for a coordinate, a
    // fraction for a whole number, and a handle that is an array. The last one shows that handles
    // are checked before the key point takes anything over.
    const Case cases[] = {
        {"[1]", "bezier point value is not object"},
        {R"({"PosX":1,"PosY":1,"time":0,"curveType":0,"usePosXasTime":false})",
         "bezier point value lost key information"},
        {R"({"PosX":"1","time":0,"curveType":0,"intpType":240,"usePosXasTime":false})",
         "bezier point value has a wrong PosX"},
        {R"({"time":0,"curveType":0.5,"intpType":240,"usePosXasTime":false})",
         "bezier point value has a wrong curveType"},
        {R"({"time":0,"curveType":0,"intpType":240,"usePosXasTime":false,"nextControl":[]})",
         "bezier point value is not object"},
    };
    for (const Case& c : cases) {
        rapidjson::Document bad;
        rapidjson::Value value = Parse(bad, c.text);
        try {
            read->Unserialize(value);
            ADD_FAILURE() << c.text;
        } catch (const SerializationException& error) {
            EXPECT_EQ(std::string(error.what()).find(c.message) != std::string::npos, true) << error.what();
        }
        // Nothing of a refused object is taken.
        ExpectPair(read->GetPos(), 1.5, -2);
        ExpectPair(read->GetNextControl()->GetPos(), 2, -1);
    }

    // A flag that is a number is not refused but counts as false. The missing PosY becomes 0 and
    // does not keep the -2 from before.
    rapidjson::Document numberFlag;
    rapidjson::Value flag =
        Parse(numberFlag, R"({"PosX":1,"time":0,"curveType":0,"intpType":240,"usePosXasTime":1})");
    read->Unserialize(flag);
    EXPECT_FALSE(read->UsesPosXAsTime());
    ExpectPair(read->GetPos(), 1, 0);
}

TEST(CurveBezierCurve, StraightSegmentByTimeAndBeyond) {
    BezierCurve segment(Key(0, 0, 0), Key(10, 0, 1));
    // A variable, because ParameterAtTime writes the clamped time back to it: below, -1 becomes 0
    // and 3 becomes 1.
    TimeKey time = 0.25;
    EXPECT_NEAR(segment.ParameterAtTime(time), 0.25, 1e-6);
    ExpectPair(segment.PointAtTime(0.25), 2.5, 0);
    TimeKey before = -1;
    EXPECT_EQ(segment.ParameterAtTime(before), 0.0);
    EXPECT_NEAR(before.value, 0.0, 1e-12);
    TimeKey after = 3;
    EXPECT_EQ(segment.ParameterAtTime(after), 1.0);
    EXPECT_NEAR(after.value, 1.0, 1e-12);
    // The extended form does not clamp but follows the line beyond its ends: -0.5 * 10 = -5 and
    // 1.5 * 10 = 15.
    ExpectPair(segment.PointAtTimeExtended(-0.5), -5, 0);
    ExpectPair(segment.PointAtTimeExtended(1.5), 15, 0);
    // The argument counts steps, not points: 4 steps give 5 points with both ends included, 0
    // gives one point and a negative number gives none.
    const auto samples = segment.Sample(4);
    ASSERT_EQ(samples.size(), 5u);
    ExpectPair(samples.front(), 0, 0);
    ExpectPair(samples.back(), 10, 0);
    EXPECT_TRUE(segment.Sample(-1).empty());
    EXPECT_EQ(segment.Sample(0).size(), 1u);
}

TEST(CurveBezierCurve, UnsetOrCoincidentControlsDoNotShapeTheSegment) {
    auto start = Key(0, 0, 0);
    auto end = Key(10, 0, 1);
    start->SetCurveType(1);
    end->SetCurveType(1);
    BezierCurve unset(start, end);
    // Type 1 alone does not bend a segment; with both handles unset only the two key points
    // remain.
    EXPECT_EQ(unset.GetPoints().size(), 2u);
    ExpectPair(unset.PointAtTime(0.5), 5, 0);

    // A valid control lying on the far key point: left out of the polynomial, still reported.
    start->GetNextControl()->SetPos(PairF(10, 0));
    BezierCurve onEnd(start, end);
    // With true the question is whether the handle enters the polynomial, and one lying on the far
    // key point does not. With false it is only whether the handle is set.
    EXPECT_FALSE(onEnd.UsesStartControl(true));
    EXPECT_TRUE(onEnd.UsesStartControl(false));
    EXPECT_EQ(onEnd.GetPoints().size(), 3u);
    EXPECT_EQ(onEnd.GetControlPoints().first, start->GetNextControl());
    EXPECT_NEAR(onEnd.GetLength().value, 10.0, 1e-9);
}

TEST(CurveBezierCurve, UnsetKeyPointIsRefused) {
    auto start = Key(0, 0, 0);
    auto end = Key(0, 0, 1);
    end->GetPrevControl()->SetPos(PairF(std::numeric_limits<double>::lowest(), 0));
    end->SetCurveType(1);
    CLogSetLogFunc([](const CLogRecord&) {});
    // The unset control counts as not valid, so only a real overflow can reach the check.
    EXPECT_NO_THROW(BezierCurve(start, end));
    auto far = Key(-1.7e308, 1.7e308, 1);
    // The distance between these two points is 3.4e308 on each axis, more than a double can hold,
    // although each coordinate is finite.
    EXPECT_THROW(BezierCurve(Key(1.7e308, -1.7e308, 0), far), std::runtime_error);
    CLogSetLogFunc(nullptr);
}

TEST(CurveBezierCurve, SplitAtKeepsTheCubicPath) {
    CubicFixture cubic;
    BezierCurve segment(cubic.start, cubic.end);
    // Read before the split, which moves the handles of both key points.
    const PairF onPath = segment.PointAtTime(1.2);
    // Splitting at an end or beyond it would leave an empty half, so it gives null and leaves the
    // handles as they were.
    EXPECT_EQ(segment.SplitAt(0), nullptr);
    EXPECT_EQ(segment.SplitAt(3), nullptr);
    EXPECT_EQ(segment.SplitAt(4), nullptr);
    ExpectPair(cubic.start->GetNextControl()->GetPos(), 3, 6);

    Ptr middle = segment.SplitAt(1.2);
    ASSERT_TRUE(middle);
    ExpectPair(middle->GetPos(), onPath.x.value, onPath.y.value);
    EXPECT_NEAR(middle->GetTime().value, 1.2, 1e-12);
    EXPECT_EQ(middle->GetCurveType(), 1);
    EXPECT_EQ(cubic.start->GetCurveType(), 1);
    EXPECT_EQ(cubic.end->GetCurveType(), 1);
    // Both halves redraw the original path: sample each against the whole.
    BezierCurve left(cubic.start, middle);
    BezierCurve right(middle, cubic.end);
    // A fresh pair of key points is needed for comparison, because the split has reshaped the
    // handles of the first pair.
    CubicFixture original;
    BezierCurve whole(original.start, original.end);
    // Dereferencing the temporary pointer yields a modifiable TimeKey, which the call needs for
    // writing back a clamped time.
    const double t = segment.ParameterAtTime(*std::make_unique<TimeKey>(1.2));
    for (double u : {0.1, 0.4, 0.8}) {
        // Parameter u on the left half is u * t on the whole, and on the right half t + u * (1 -
        // t). With t = 0.4, for instance, u = 0.8 would be 0.32 and 0.88.
        ExpectPair(left.PointAt(u), whole.PointAt(u * t).x.value, whole.PointAt(u * t).y.value, 1e-9);
        const PairF expected = whole.PointAt(t + u * (1 - t));
        ExpectPair(right.PointAt(u), expected.x.value, expected.y.value, 1e-9);
    }
    EXPECT_NEAR(left.GetLength().value + right.GetLength().value, whole.GetLength().value, 1e-6);

    // Without used controls the new point is plain and nothing else moves.
    auto a = Key(0, 0, 0);
    auto b = Key(4, 4, 2);
    Ptr plain = BezierCurve(a, b).SplitAt(1);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetCurveType(), 0);
    ExpectPair(plain->GetPos(), 2, 2);
    EXPECT_FALSE(a->GetNextControl()->IsValid());
}

TEST(CurveBezierCurve, SplitPointAtShapesOnlyTheKeptHalf) {
    CubicFixture right;
    // With true the new point begins the later half, so only its next handle is set; with false it
    // ends the earlier half. Unlike SplitAt this leaves the original key points alone, so their
    // handles are still where they were.
    Ptr cutStart = BezierCurve(right.start, right.end).SplitPointAt(1.5, true);
    ASSERT_TRUE(cutStart);
    EXPECT_TRUE(cutStart->GetNextControl()->IsValid());
    EXPECT_FALSE(cutStart->GetPrevControl()->IsValid());
    ExpectPair(right.start->GetNextControl()->GetPos(), 3, 6);

    CubicFixture left;
    Ptr cutEnd = BezierCurve(left.start, left.end).SplitPointAt(1.5, false);
    ASSERT_TRUE(cutEnd);
    EXPECT_TRUE(cutEnd->GetPrevControl()->IsValid());
    EXPECT_FALSE(cutEnd->GetNextControl()->IsValid());
    ExpectPair(left.end->GetPrevControl()->GetPos(), 6, 6);
    EXPECT_EQ(BezierCurve(left.start, left.end).SplitPointAt(3, false), nullptr);
}

TEST(CurveBezierCurve, ValueCurveSegmentsFollowX) {
    // x is time: the parameter comes from the root finders.
    auto start = Key(0, 0, -1);
    auto end = Key(2, 4, -1);
    BezierCurve segment(start, end);
    // A quarter of the way along x, 0.5 of 2, gives a quarter of the height: 1 of 4.
    ExpectPair(segment.PointAtTime(0.5), 0.5, 1.0);
    // An x outside the segment is not clamped. The answer is 100, far outside the range 0 to 1,
    // and a caller has to check for it before using it as a parameter.
    EXPECT_EQ(segment.ParameterForX(5), 100);
    Ptr split = segment.SplitAt(1);
    ASSERT_TRUE(split);
    // The new point takes over the time axis of its neighbours, so its x of 1 is also its time.
    EXPECT_TRUE(split->UsesPosXAsTime());
    ExpectPair(split->GetPos(), 1, 2);
}
