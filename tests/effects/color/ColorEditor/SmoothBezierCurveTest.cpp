// The colour curve value: sample tables, evaluation, JSON and its settings.

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/effects/color/ColorEditor/SmoothBezierCurve.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using Nodes = ColorCurve::NodeMap;
using CurveSetting = SimpleDynamicSetting<SmoothBezierCurve>;

// Builds a curve for the tables below. With no nodes SetNodes is not called, so the result is what
// the constructor alone gives. A refused node map fails the test at once.
SmoothBezierCurve Curve(double lo, double hi, bool loop, const Nodes& nodes) {
    SmoothBezierCurve curve(lo, hi, loop);
    if (!nodes.empty()) {
        EXPECT_TRUE(curve.SetNodes(nodes));
    }
    return curve;
}

// The NaN and infinity flag is needed because some texts below hold NaN or -Infinity, which the
// parser otherwise reports as an error before the curve reader sees them.
rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document document;
    document.Parse<rapidjson::kParseNanAndInfFlag>(text.c_str());
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

// The plain Writer puts no spaces or line breaks in the text, so it can be compared as one exact
// string.
std::string Write(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

}  // namespace

TEST(SmoothBezierCurveTest, SampleTablesOfTheBasicCurves) {
    struct Case {
        const char* name;
        SmoothBezierCurve curve;
        int first, middle, last;  // samples 0, 128, 255
    };
    // A sample is the value's place in the range, scaled to 255. Zero in -1..1 lies half way,
    // 127.5, and becomes 128; 0.6 in 0..1 gives 153. A single node makes a flat curve at its own
    // value.
    const Case cases[] = {
        {"empty 0..1", Curve(0, 1, false, {}), 0, 0, 0},
        {"empty -1..1", Curve(-1, 1, false, {}), 128, 128, 128},  // 127.5, rounded
        {"looped empty -1..1", Curve(-1, 1, true, {}), 128, 128, 128},
        {"flat -1..1", Curve(-1, 1, false, {{0, 0}, {1, 0}}), 128, 128, 128},
        {"single node", Curve(0, 1, false, {{0.3, 0.6}}), 153, 153, 153},
    };
    for (const Case& c : cases) {
        // The size is asserted first because the next lines index up to 255.
        ASSERT_EQ(c.curve.samples.size(), 256u) << c.name;
        EXPECT_EQ(c.curve.samples[0], c.first) << c.name;
        EXPECT_EQ(c.curve.samples[128], c.middle) << c.name;
        EXPECT_EQ(c.curve.samples[255], c.last) << c.name;
    }
    // The unrounded levels keep the middle of a signed range exact: the renderer's neutral.
    const SmoothBezierCurve flat = Curve(-1, 1, true, {{0.2, 0}, {0.7, 0}});
    ASSERT_EQ(flat.levels.size(), 256u);
    // The comparison is exact on purpose: the byte 128 stands for 128/255, about 0.502, while the
    // level must be 0.5 itself.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(flat.levels[i], 0.5f) << i;
}

TEST(SmoothBezierCurveTest, IdentityIsAStraightLine) {
    const SmoothBezierCurve identity = Curve(0, 1, false, {{0, 0}, {1, 1}});
    ASSERT_EQ(identity.samples.size(), 256u);
    // Entry i is i, also where the curve evaluates a hair below i/255 (rounded, not truncated), and
    // for an identity laid through more nodes.
    const SmoothBezierCurve threeNodes = Curve(0, 1, false, {{0, 0}, {0.5, 0.5}, {1, 1}});
    ASSERT_EQ(threeNodes.levels.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(identity.samples[i], i) << i;
        EXPECT_EQ(threeNodes.samples[i], i) << i;
        // Levels are fractions of the range, so entry i is i/255 within float precision, without
        // the rounding to whole bytes.
        EXPECT_NEAR(threeNodes.levels[i], i / 255.0, 1e-6) << i;
    }
    EXPECT_NEAR(identity.Evaluate(0.37).value, 0.37, 1e-6);
}

TEST(SmoothBezierCurveTest, EndsAreClampedIntoTheRangeInEitherOrder) {
    for (bool descending : {false, true}) {
        // The descending case passes the bounds as 1 and 0. Its node values 1.5 and -0.5 are
        // clamped to 1 and 0; in the ascending case 1.5 becomes 1 and 0.5 stays. Left of the first
        // node and right of the last one the curve holds those clamped values.
        const SmoothBezierCurve curve = descending ? Curve(1, 0, false, {{0.2, 1.5}, {0.8, -0.5}})
                                                   : Curve(0, 1, false, {{0.2, 1.5}, {0.8, 0.5}});
        EXPECT_NEAR(curve.Evaluate(0.1).value, 1.0, 1e-12) << descending;
        EXPECT_NEAR(curve.Evaluate(0.9).value, descending ? 0.0 : 0.5, 1e-12) << descending;
    }
}

TEST(SmoothBezierCurveTest, NodesAreHitAndAPeakStaysInRange) {
    const SmoothBezierCurve peak = Curve(0, 1, false, {{0, 0}, {0.5, 1}, {1, 0}});
    EXPECT_NEAR(peak.Evaluate(0.5).value, 1.0, 1e-9);
    // 0.5004 is 0.0004 from the node, close enough to return the node's own value.
    EXPECT_NEAR(peak.Evaluate(0.5004).value, 1.0, 1e-9);  // within 0.001 of the node
    // A fine sweep catches overshoot between the nodes, which the three nodes alone would not
    // show. The 1e-9 allows for floating-point error.
    for (int i = 0; i <= 1000; ++i) {
        const double y = peak.Evaluate(i / 1000.0).value;
        EXPECT_LE(y, 1.0 + 1e-9) << i;
        EXPECT_GE(y, -1e-9) << i;
    }
    // The top of the table is the peak, not a byte that wrapped past 255.
    EXPECT_GE(peak.samples[127], 250);
    // No table entry falls on 0.5: 127/255 is about 0.498 and 128/255 about 0.502, so both
    // neighbours of the peak are checked against 250 and not 255.
    EXPECT_GE(peak.samples[128], 250);
    EXPECT_EQ(peak.samples[0], 0);
}

TEST(SmoothBezierCurveTest, LoopedCurvesWrapAround) {
    const SmoothBezierCurve looped = Curve(-1, 1, true, {{0.1, 0.5}, {0.5, -0.5}, {0.8, 0.2}});
    // Entry 0 stands for x = 0 and entry 255 for x = 1, the same point of a loop. Neither is a
    // node here, so both lie on the stretch that runs from 0.8 across the seam to 0.1.
    EXPECT_EQ(looped.samples[0], looped.samples[255]);
    // An x beyond 1 wraps, so 1.05 is read as 0.05.
    EXPECT_NEAR(looped.Evaluate(0.05).value, looped.Evaluate(1.05).value, 1e-9);
    // Here a node sits on the seam at 0 and has no twin at 1; the end must still come back to 0.4.
    const SmoothBezierCurve fromZero = Curve(-1, 1, true, {{0.0, 0.4}, {0.5, -0.4}});
    EXPECT_EQ(fromZero.samples[0], fromZero.samples[255]);
}

TEST(SmoothBezierCurveTest, NodesOutsideTheRangeSaturateTheTable) {
    const SmoothBezierCurve curve = Curve(0, 1, false, {{0, -0.5}, {1, 1.5}});
    EXPECT_EQ(curve.samples[0], 0);
    EXPECT_EQ(curve.samples[255], 255);
    // The rising check catches an entry that wrapped: a value just above 1 turned into a small
    // byte would fall below its neighbour.
    for (int i = 1; i < 256; ++i) EXPECT_GE(curve.samples[i], curve.samples[i - 1]) << i;
}

TEST(SmoothBezierCurveTest, NonFiniteNodesAreRefused) {
    SmoothBezierCurve curve = Curve(0, 1, false, {{0, 0}, {1, 1}});
    // Kept to prove that a refusal is all or nothing. One NaN value or one infinite key rejects
    // the whole map, and the two nodes, the table and the single segment stay as they were.
    const auto before = curve.samples;
    EXPECT_FALSE(curve.SetNodes({{0, 0}, {0.5, NAN}, {1, 1}}));
    EXPECT_FALSE(curve.SetNodes({{INFINITY, 0}}));
    EXPECT_EQ(curve.nodes.size(), 2u);
    EXPECT_EQ(curve.samples, before);
    EXPECT_EQ(curve.SegmentCount(), 1u);
}

TEST(SmoothBezierCurveTest, EqualityComparesNodesOnly) {
    // The range and the loop flag differ and still do not count, and a key that is off by 1e-11 is
    // taken as equal.
    EXPECT_TRUE(Curve(0, 1, false, {{0, 0}, {1, 1}}) == Curve(-1, 1, true, {{0, 0}, {1 + 1e-11, 1}}));
    EXPECT_FALSE(Curve(0, 1, false, {{0, 0}, {1, 1}}) == Curve(0, 1, false, {{0, 0}, {1, 0.9}}));
    EXPECT_FALSE(Curve(0, 1, false, {{0, 0}}) == Curve(0, 1, false, {{0, 0}, {1, 1}}));
}

TEST(SmoothBezierCurveTest, JsonWritesMembersInOrderAndReadsBack) {
    const SmoothBezierCurve curve = Curve(-1, 1, true, {{0.25, 0.5}, {0.75, -0.25}});
    rapidjson::Document document;
    const rapidjson::Value json = curve.ToJson(document);
    // The text is compared whole, so the order of the members and the form of the numbers (-1.0,
    // not -1) are part of what is fixed here.
    EXPECT_EQ(
        Write(json),
        "{\"mMinValue\":-1.0,\"mMaxValue\":1.0,\"ColorCurve\":{\"keyLoop\":true,\"nodes\":[{\"key\":0.25,"
        "\"val\":0.5},{\"key\":0.75,\"val\":-0.25}]}}");
    // Starts from a default curve, so the loop flag, the range and the table checked below must
    // come from the JSON.
    SmoothBezierCurve read;
    EXPECT_TRUE(read.Unserialize(json));
    EXPECT_TRUE(read == curve);
    EXPECT_TRUE(read.keyLoop);
    EXPECT_EQ(read.GetMinValue().value, -1.0);
    // Equal tables show that the samples were rebuilt with the range that was read, which the node
    // comparison above would miss.
    EXPECT_EQ(read.samples, curve.samples);
}

TEST(SmoothBezierCurveTest, ReaderEdgeCases) {
    // One text for the reader and the state it must leave. The expected values describe the whole
    // curve, so a row can show that one part was taken while another was refused.
    struct Case {
        const char* name;
        const char* json;
        size_t nodes;     // node count after the read
        bool keyLoop;     // loop flag after the read
        double minValue;  // range after the read
    };
    // The curve read into starts as identity over 0..1 without loop.
    const Case cases[] = {
        {"keyLoop 1 is false",
         R"({"mMinValue":0,"mMaxValue":1,"ColorCurve":{"keyLoop":1,"nodes":[{"key":0,"val":0}]}})", 1, false,
         0},
        {"node object without range", R"({"keyLoop":true,"nodes":[{"key":0,"val":0}]})", 2, false, 0},
        {"bad third node keeps nodes, takes loop",
         R"({"mMinValue":0,"mMaxValue":1,"ColorCurve":{"keyLoop":true,"nodes":[{"key":0,"val":0},{"key":0.5,"val":1},{"key":1}]}})",
         2, true, 0},
        {"duplicate key keeps the first", R"([{"key":0.5,"val":0.1},{"key":0.5,"val":0.9}])", 1, false, 0},
        {"bare array keeps range", R"([{"key":0,"val":1},{"key":1,"val":0},{"key":0.5,"val":0.5}])", 3, false,
         0},
        {"missing range member", R"({"mMinValue":-1,"ColorCurve":{"keyLoop":true,"nodes":[]}})", 2, false, 0},
        {"range of wrong kind", R"({"mMinValue":"x","mMaxValue":1,"ColorCurve":{"keyLoop":true,"nodes":[]}})",
         2, false, 0},
        {"zero-width range refused",
         R"({"mMinValue":1,"mMaxValue":1,"ColorCurve":{"keyLoop":true,"nodes":[]}})", 2, false, 0},
        {"infinite range refused",
         R"({"mMinValue":-Infinity,"mMaxValue":1,"ColorCurve":{"keyLoop":true,"nodes":[]}})", 2, false, 0},
        {"integer range accepted",
         R"({"mMinValue":-1,"mMaxValue":1,"ColorCurve":{"keyLoop":false,"nodes":[]}})", 0, false, -1},
        {"nodes not an array",
         R"({"mMinValue":0,"mMaxValue":1,"ColorCurve":{"keyLoop":true,"nodes":{"key":0}}})", 2, false, 0},
        {"node key of wrong kind", R"([{"key":"0","val":0}])", 2, false, 0},
        {"NaN node refused", R"([{"key":0.5,"val":NaN}])", 2, false, 0},
        {"a number", "7", 2, false, 0},
    };
    // Each row starts with two nodes, no loop and a minimum of 0, so a row expecting 2, false, 0
    // says that nothing was taken. The bad third node differs: the old nodes stay but the loop
    // flag is already set.
    for (const Case& c : cases) {
        SmoothBezierCurve curve = Curve(0, 1, false, {{0, 0}, {1, 1}});
        const rapidjson::Document json = Parse(c.json);
        // The result is not checked, since the rows mix full, partial and refused reads; what
        // counts is that none of them throws.
        EXPECT_NO_THROW(curve.Unserialize(json)) << c.name;
        EXPECT_EQ(curve.nodes.size(), c.nodes) << c.name;
        EXPECT_EQ(curve.keyLoop, c.keyLoop) << c.name;
        EXPECT_EQ(curve.GetMinValue().value, c.minValue) << c.name;
        // The table must have its full size after a refused read as well, because readers index it
        // without asking.
        ASSERT_EQ(curve.samples.size(), 256u) << c.name;
    }
    SmoothBezierCurve duplicate;
    duplicate.Unserialize(Parse(R"([{"key":0.5,"val":0.1},{"key":0.5,"val":0.9}])"));
    // The row above counts nodes only; this shows that the survivor is the first value, 0.1, and
    // not 0.9.
    EXPECT_NEAR(duplicate.nodes.begin()->second.value, 0.1, 1e-12);
    // The bad node keeps the old table too.
    SmoothBezierCurve identity = Curve(0, 1, false, {{0, 0}, {1, 1}});
    const auto before = identity.samples;
    // The faulty node comes last, after two good ones that would turn the curve upside down, so
    // replacing nodes one at a time would show in the table.
    identity.Unserialize(Parse(R"([{"key":0,"val":1},{"key":0.5,"val":0},{"key":1}])"));
    EXPECT_EQ(identity.samples, before);
}

TEST(SmoothBezierCurveTest, CopiesShareSegmentsAndKeepTheirOwnOnRebuild) {
    SmoothBezierCurve a = Curve(0, 1, false, {{0, 0}, {0.5, 0.8}, {1, 1}});
    SmoothBezierCurve b = a;
    EXPECT_EQ(b.samples, a.samples);
    // Rebuilding b must give it segments of its own. If it changed the shared ones, a would no
    // longer pass through its node at 0.5, 0.8.
    b.SetNodes({{0, 1}, {1, 0}});
    EXPECT_NEAR(a.Evaluate(0.5).value, 0.8, 1e-9);
    EXPECT_NEAR(b.Evaluate(0.5).value, 0.5, 1e-6);
}

TEST(SmoothBezierCurveSettingTest, TheFamilyComparesNodesOnly) {
    const SmoothBezierCurve identity = Curve(0, 1, false, {{0, 0}, {1, 1}});
    CurveSetting setting(1, TimeKey(10000.0), identity);
    EXPECT_EQ(setting.GetValueType(), 32);
    EXPECT_TRUE(setting.IsDefault());
    // Same nodes in another range: no change reported, the old curve kept.
    EXPECT_FALSE(setting.SetValue(TimeKey(0.0), Curve(-1, 1, true, {{0, 0}, {1, 1}})));
    // The minimum still being 0 shows that the refused value did not slip in its range of -1..1.
    EXPECT_EQ(setting.GetValue(TimeKey(0.0)).GetMinValue().value, 0.0);
    // Moving the last node's value from 1 to 0.5 is a difference in nodes, so this one is reported
    // and stored.
    EXPECT_TRUE(setting.SetValue(TimeKey(0.0), Curve(0, 1, false, {{0, 0}, {1, 0.5}})));
    EXPECT_FALSE(setting.IsDefault());
    EXPECT_TRUE(setting.ResetToDefault());
    EXPECT_TRUE(setting.IsDefault());
    // Curves cannot be shifted by an amount, so the call reports no change.
    EXPECT_FALSE(setting.OffsetKeyValues(identity));
    // A node value of 5 lies far outside 0..1 and is accepted: the setting does not limit curves,
    // whose tables saturate by themselves.
    EXPECT_TRUE(setting.IsInRange(Curve(0, 1, false, {{0, 5}})));
    EXPECT_EQ(setting.GetSupportedInterpolations(), std::vector<int>{0});
}

TEST(SmoothBezierCurveSettingTest, JsonRoundTripAndReaderTexts) {
    CurveSetting setting(1, TimeKey(10000.0), Curve(-1, 1, true, {}));
    setting.SetValue(TimeKey(0.0), Curve(-1, 1, true, {{0.2, 0.3}, {0.7, -0.3}}));
    rapidjson::Document document;
    const rapidjson::Value json = setting.Serialize(document);
    // Same default as the written setting, an empty looped curve, so the two nodes can only come
    // from the JSON.
    CurveSetting read(1, TimeKey(10000.0), Curve(-1, 1, true, {}));
    EXPECT_TRUE(read.Unserialize(json));
    const SmoothBezierCurve value = read.GetValue(TimeKey(0.0));
    EXPECT_EQ(value.nodes.size(), 2u);
    EXPECT_TRUE(value.keyLoop);
    EXPECT_EQ(value.samples, setting.GetValue(TimeKey(0.0)).samples);
    // A value the curve reader ignores gives the empty 0..1 curve.
    const SmoothBezierCurve fromNumber = read.ValueFromJson(rapidjson::Value(3));
    EXPECT_TRUE(fromNumber.nodes.empty());
    // Zeros show that the result does not start from this setting's default: an empty curve over
    // -1..1 would give 128 throughout.
    EXPECT_EQ(fromNumber.samples, std::vector<uint8_t>(256, 0));
    // Unlike the curve reader, which ignores what it cannot use, the setting throws when its root
    // is an array.
    try {
        read.Unserialize(rapidjson::Value(rapidjson::kArrayType));
        FAIL() << "no exception";
    } catch (const SerializationException& error) {
        // The function text is compared exactly, with the word struct in the template argument.
        EXPECT_EQ(error.Function(), "SimpleDynamicSetting<struct SmoothBezierCurve>::Unserialize");
    }
}
