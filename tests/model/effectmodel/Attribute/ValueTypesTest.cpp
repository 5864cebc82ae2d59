/*
 * Checks how the setting value types turn into JSON and back, and how they compare, add, scale and
 * blend. Values go through Write, which gives the text of ToJson, and come back through Json and
 * Unserialize; RoundTrip joins the two for a default-built value. Reading has three outcomes that
 * callers must tell apart: true, false with the value unchanged, or an exception. The later tests
 * fix rules that the JSON text alone does not show, such as the shared list inside Segments and
 * the polar form inside Offset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "src/model/effectmodel/Attribute/AIEnable.h"
#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/ColorValue.h"
#include "src/model/effectmodel/Attribute/ColorValuePair.h"
#include "src/model/effectmodel/Attribute/HHMMSS.h"
#include "src/model/effectmodel/Attribute/Offset.h"
#include "src/model/effectmodel/Attribute/PixPos.h"
#include "src/model/effectmodel/Attribute/PixRect.h"
#include "src/model/effectmodel/Attribute/PixSize.h"
#include "src/model/effectmodel/Attribute/Scale.h"
#include "src/model/effectmodel/Attribute/Segments.h"
#include "src/model/effectmodel/Attribute/SettingValueJson.h"
#include "src/model/effectmodel/Attribute/StabMotions.h"
#include "src/model/effectmodel/Attribute/StabTrimRatios.h"
#include "tests/model/effectmodel/Attribute/ValueTypesTestSupport.h"
#include "src/foundation/utils/SerializationException.h"

using valuetest::Json;
using valuetest::RoundTrip;
using valuetest::Write;

namespace {

// Each call allocates a new list, so two calls with equal items give different pointers. The tests
// below rely on this to tell a shared list from an equal one.
std::shared_ptr<std::vector<SegmentItem>> Items(std::initializer_list<SegmentItem> items) {
    return std::make_shared<std::vector<SegmentItem>>(items);
}

}  // namespace

// Expected texts are compared whole, so member order and number format (45.0, not 45) count as
// well as the values.
TEST(ValueTypeJson, WritesMembersInOrder) {
    ColorValuePair pair;
    pair.rotate = 45.0;
    pair.end = ColorValue(1, 2, 3, 4, false);
    Segments segments;
    segments.select = 1;
    segments.ctype = Segments::kUnnamed;
    // The fields of an item run icon, title, data, enable, visibility, while the JSON puts title
    // before icon. Swapping the first two here would still compile.
    segments.list = Items({{"", "", 5, true, false}, {"i.png", "Two", -1, false, true}});
    StabMotions motions;
    motions.motions[-3] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    motions.motions[12] = {};
    StabTrimRatios ratios;
    // The larger key goes in first on purpose: the text below lists "-1" before "7", so entries
    // come out in key order and not in order of insertion.
    ratios.ratios[7] = 0.5f;
    ratios.ratios[-1] = 2.0f;
    // The fields are set directly because the two-argument constructor takes x and y and converts
    // them. Offset(2.5f, 90.0f) would not hold these numbers.
    Offset offset;
    offset.dist = 2.5f;
    offset.angle = 90.0f;

    // A reference lets one table hold many derived types without slicing them. The temporaries in
    // the braces live as long as the array, because they are bound directly in its aggregate
    // initialisation.
    struct Case {
        const CustomSettingData& value;
        const char* json;
    } cases[] = {
        {AIEnable(true, 3), R"({"enable":true,"ai_model_type":3})"},
        {Angle(12.5f), "12.5"},
        {ColorValue(10, 20, 30, 40, false), R"({"r":10,"g":20,"b":30,"a":40,"ha":false})"},
        {pair, R"({"changingGradual":false,"rotate":45.0,"start":{"r":0,"g":0,"b":0,"a":255,"ha":true},)"
               R"("end":{"r":1,"g":2,"b":3,"a":4,"ha":false}})"},
        {offset, R"({"dist":2.5,"angle":90.0})"},
        {PixPos(0.25f, 0.75f), R"({"x":0.25,"y":0.75})"},
        {PixSize(640.0f, 480.0f, false), R"({"w":640.0,"h":480.0,"keep":false})"},
        {PixRect(0.5f, 1.0f, 640.0f, 480.0f), R"({"x":0.5,"y":1.0,"w":640.0,"h":480.0})"},
        {HHMMSS(1, 75, -3), R"({"hh":1,"mm":75,"ss":-3})"},
        {Scale(2.0f, 0.5f), R"({"scalex":2.0,"scaley":0.5})"},
        {segments,
         R"({"select":1,"list":[{"data":5,"enable":true,"visibility":false},)"
         R"({"title":"Two","icon":"i.png","data":-1,"enable":false,"visibility":true}],"ctype":""})"},
        {motions,
         R"({"StabMotions":{"-3":[1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0],"12":[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0]}})"},
        {ratios, R"({"StabTrimRatios":{"-1":2.0,"7":0.5}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Write(c.value), c.json);
        // Serialize is the same writer.
        rapidjson::Document document;
        // Serialize needs a non-const object, hence the cast. The objects behind the references
        // are not const themselves, so the call is well defined.
        EXPECT_EQ(JsonToString(const_cast<CustomSettingData&>(c.value).Serialize(document)), c.json);
    }
}

TEST(ValueTypeJson, RoundTripsEveryType) {
    EXPECT_EQ(RoundTrip(AIEnable(true, 2)).ai_model_type, 2);
    EXPECT_TRUE(RoundTrip(AIEnable(true, 2)).enable);
    EXPECT_EQ(RoundTrip(Angle(-33.25f)), Angle(-33.25f));
    EXPECT_EQ(RoundTrip(ColorValue(1, 2, 3, 4, false)), ColorValue(1, 2, 3, 4, false));

    ColorValuePair pair;
    pair.changingGradual = true;
    pair.rotate = 45.0;
    pair.start = ColorValue(255, 0, 0, 128);
    pair.end = ColorValue(0, 0, 255, 255, false);
    EXPECT_EQ(RoundTrip(pair), pair);

    // The text holds dist and angle, not x and y. Reading must store them as they are: converting
    // the pair (5, 53.13) to polar form again would give a different offset.
    const Offset offset = RoundTrip(Offset(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(offset.dist, 5.0f);
    EXPECT_FLOAT_EQ(offset.angle, Offset(3.0f, 4.0f).angle);
    EXPECT_EQ(RoundTrip(PixPos(0.1f, 0.9f)), PixPos(0.1f, 0.9f));
    const PixSize size = RoundTrip(PixSize(3.5f, 7.0f, false));
    EXPECT_EQ(size.w, 3.5f);
    EXPECT_EQ(size.h, 7.0f);
    EXPECT_FALSE(size.keep);
    EXPECT_EQ(RoundTrip(PixRect(0.1f, -2.0f, 3.5f, 7.0f)), PixRect(0.1f, -2.0f, 3.5f, 7.0f));
    EXPECT_EQ(RoundTrip(HHMMSS(23, 59, 58)), HHMMSS(23, 59, 58));
    const Scale scale = RoundTrip(Scale(0.1f, 3.0f));
    EXPECT_EQ(scale.scalex, 0.1f);
    EXPECT_EQ(scale.scaley, 3.0f);

    Segments segments;
    segments.select = 1;
    segments.ctype = Segments::kTextAlign;
    segments.list = Items({{"a.png", "Left", 0, true, true}, {"b.png", "Right", 9, false, false}});
    const Segments readSegments = RoundTrip(segments);
    EXPECT_EQ(readSegments, segments);
    ASSERT_TRUE(readSegments.list);
    EXPECT_NE(readSegments.list, segments.list);  // reading makes a list of its own
    // Segments equality looks at neither data nor the flags, so the comparison above would pass
    // even if they were lost. They need checks of their own.
    EXPECT_EQ((*readSegments.list)[1].data, 9);
    EXPECT_FALSE((*readSegments.list)[1].enable);
    EXPECT_FALSE((*readSegments.list)[1].visibility);

    StabMotions motions;
    // The key does not fit in 32 bits, so narrowing it anywhere on the way through text would
    // show. 1.5 and 0.125 are exact in binary.
    motions.motions[-9000000000LL] = {1.5f, -2, 3, 4, 5, 6, 7, 8, 0.125f};
    motions.motions[4] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(RoundTrip(motions), motions);
    StabTrimRatios ratios;
    // The two ends of the key range: the parser must accept both limits themselves and refuse only
    // what lies beyond them.
    ratios.ratios[INT64_MIN] = 0.25f;
    ratios.ratios[INT64_MAX] = 0.75f;
    EXPECT_EQ(RoundTrip(ratios), ratios);

    rapidjson::Document document;
    // PairF is read and written by free functions, so RoundTrip, which calls Unserialize on the
    // value, does not serve here.
    const PairF point(1.25, -7.5);
    const PairF readPoint = PairFFromJson(PairFToJson(point, document));
    EXPECT_EQ(readPoint, point);
    EXPECT_EQ(JsonToString(PairFToJson(point, document)), R"({"x":1.25,"y":-7.5})");
}

// Each object starts with values other than the defaults, so a field that was merely left alone
// cannot pass for one that was reset. ColorValuePair, at the end, follows the opposite rule and
// keeps its fields.
TEST(ValueTypeJson, MissingKeysTakeTheirDefaults) {
    AIEnable ai(true, 5);
    EXPECT_TRUE(ai.Unserialize(Json("{}")));
    EXPECT_FALSE(ai.enable);
    EXPECT_EQ(ai.ai_model_type, 0);

    // The constructor gives dist 5 and an angle near 53. Only the angle is in the text, so dist
    // drops to 0 instead of staying 5.
    Offset offset(3.0f, 4.0f);
    EXPECT_TRUE(offset.Unserialize(Json(R"({"angle": 10})")));
    EXPECT_EQ(offset.dist, 0.0f);
    EXPECT_EQ(offset.angle, 10.0f);

    Scale scale(3.0f, 3.0f);
    scale.Unserialize(Json(R"({"scalex": 2})"));
    EXPECT_EQ(scale.scalex, 2.0f);
    EXPECT_EQ(scale.scaley, 1.0f);

    // w and h are required but keep is optional. It starts false, so the true below can only come
    // from the default applied while reading.
    PixSize size(1.0f, 1.0f, false);
    EXPECT_TRUE(size.Unserialize(Json(R"({"w": 4, "h": 5})")));
    EXPECT_TRUE(size.keep);

    // A missing key leaves a colour pair's field as it was.
    ColorValuePair pair;
    pair.rotate = 30.0;
    pair.start = ColorValue(9, 9, 9, 9);
    // The nested colour lacks "a" and "ha" and is refused without an exception. That does not stop
    // the rest of the pair from being read: changingGradual is still applied.
    pair.Unserialize(Json(R"({"changingGradual": true, "start": {"r": 1, "g": 2, "b": 3}})"));
    EXPECT_TRUE(pair.changingGradual);
    EXPECT_EQ(pair.rotate.value, 30.0);
    EXPECT_EQ(pair.start, ColorValue(9, 9, 9, 9));  // incomplete colour: unchanged
}

// For these types a missing required key is reported by returning false, not by throwing. The old
// value must survive whole, so the reader has to find all required keys before it stores the first
// one.
TEST(ValueTypeJson, RequiredKeysRefuseWithoutChange) {
    ColorValue color(1, 2, 3, 4);
    EXPECT_FALSE(color.Unserialize(Json(R"({"r": 9, "g": 9, "b": 9, "a": 9})")));  // no "ha"
    EXPECT_FALSE(color.Unserialize(Json("[1, 2]")));
    EXPECT_EQ(color, ColorValue(1, 2, 3, 4));
    // Channels are wrapped, not clamped: 256 becomes 0, 300 becomes 300 - 256 = 44, and -1 becomes
    // 255. Addition of colours, tested further down, clamps instead.
    EXPECT_TRUE(color.Unserialize(Json(R"({"r": 256, "g": 300, "b": -1, "a": 255, "ha": 1})")));
    EXPECT_EQ(color, ColorValue(0, 44, 255, 255, false));  // low 8 bits; "ha" 1 is not true

    PixPos pos(0.1f, 0.2f);
    EXPECT_FALSE(pos.Unserialize(Json(R"({"x": 1})")));
    EXPECT_FALSE(pos.Unserialize(Json("7")));
    EXPECT_EQ(pos, PixPos(0.1f, 0.2f));

    PixSize size(1.0f, 2.0f);
    // "h" is missing although "keep" is present and valid. keep must stay true, which shows that
    // the optional key is not applied ahead of the check for the required ones.
    EXPECT_FALSE(size.Unserialize(Json(R"({"w": 1, "keep": false})")));
    EXPECT_EQ(size.w, 1.0f);
    EXPECT_TRUE(size.keep);

    PixRect rect(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_FALSE(rect.Unserialize(Json(R"({"x": 9, "y": 9, "w": 9})")));
    EXPECT_FALSE(rect.Unserialize(Json("[1, 2, 3, 4]")));
    EXPECT_EQ(rect, PixRect(1.0f, 2.0f, 3.0f, 4.0f));
    HHMMSS clock(1, 2, 3);
    EXPECT_FALSE(clock.Unserialize(Json(R"({"hh": 9, "mm": 9})")));
    EXPECT_FALSE(clock.Unserialize(Json("12")));
    EXPECT_EQ(clock, HHMMSS(1, 2, 3));

    // PairFFromJson returns the pair itself and has no way to report a refusal. A value that is
    // not an object, or one that lacks x or y, reads as (0, 0); half a pair is not used.
    for (const char* text : {"5", R"({"x": 1})", R"({"y": 2})", "null"}) {
        EXPECT_EQ(PairFFromJson(Json(text)), PairF(0.0, 0.0)) << text;
    }
    EXPECT_EQ(PairFFromJson(Json(R"({"x": 3, "y": 4})")), PairF(3.0, 4.0));
}

// A key that is present with the wrong kind of value throws, in contrast to a missing one. A null
// counts as the wrong kind too, as the "dist" case shows.
TEST(ValueTypeJson, WrongKindsThrowAndChangeNothing) {
    struct Case {
        CustomSettingData* value;
        const char* json;
    };
    AIEnable ai(true, 1);
    Angle angle(5.0f);
    ColorValue color(1, 2, 3, 4);
    ColorValuePair pair;
    Offset offset(3.0f, 4.0f);
    PixPos pos(0.1f, 0.2f);
    PixSize size(1.0f, 2.0f);
    PixRect rect(1.0f, 2.0f, 3.0f, 4.0f);
    HHMMSS clock(1, 2, 3);
    Scale scale(2.0f, 2.0f);
    Segments segments;
    segments.select = 4;
    StabMotions motions;
    motions.motions[1] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    StabTrimRatios ratios;
    // The objects are shared between rows, so a row that changed its object would affect the rows
    // after it. Several rows put a good value before the bad one, such as changingGradual before a
    // text "rotate", to show that nothing is stored until the whole input has been accepted.
    // 4294967296 is 2^32, an integer that does not fit the 32-bit field.
    const Case cases[] = {
        {&ai, "[]"},
        {&ai, R"({"enable": true, "ai_model_type": "2"})"},
        {&ai, R"({"ai_model_type": 2.5})"},
        {&angle, R"("12")"},
        {&angle, "{}"},
        {&color, R"({"r": "1", "g": 2, "b": 3, "a": 4, "ha": true})"},
        {&pair, "3"},
        {&pair, R"({"changingGradual": true, "rotate": "45"})"},
        {&pair, R"({"start": {"r": 1, "g": 2, "b": 3, "a": [], "ha": true}})"},
        {&offset, R"({"dist": null})"},
        {&pos, R"({"x": 1, "y": true})"},
        {&size, R"({"w": 1, "h": {}})"},
        {&rect, R"({"x": 1, "y": 2, "w": "3", "h": 4})"},
        {&clock, R"({"hh": 1, "mm": 2.5, "ss": 3})"},
        {&clock, R"({"hh": 1, "mm": 2, "ss": 4294967296})"},
        {&scale, R"({"scalex": 1, "scaley": "2"})"},
        {&segments, R"({"select": "1"})"},
        {&segments, R"({"list": {}})"},
        {&segments, R"({"list": [3]})"},
        {&segments, R"({"list": [{"title": 5}]})"},
        {&segments, R"({"list": [{"data": 1.5}]})"},
        {&segments, R"({"ctype": 1})"},
        {&motions, R"({"StabMotions": []})"},
        {&motions, R"({"StabMotions": {"1": [2, 2], "2": 5}})"},
        {&motions, R"({"StabMotions": {"1": [2, "x"]}})"},
        {&ratios, R"({"StabTrimRatios": 4})"},
    };
    for (const Case& c : cases) {
        // The written text serves as the snapshot because it works through the base class for all
        // the types here. It also covers item data and flags, which Segments equality skips.
        const std::string before = Write(*c.value);
        EXPECT_THROW(c.value->Unserialize(Json(c.json)), SerializationException) << c.json;
        EXPECT_EQ(Write(*c.value), before) << c.json;
    }
    EXPECT_THROW(PairFFromJson(Json(R"({"x": "1", "y": 2})")), SerializationException);
}

TEST(ValueTypeJson, FirstOccurrenceOfARepeatedKeyCounts) {
    Scale scale;
    // The parser accepts a repeated key, so the reader settles which value counts: 2 is kept and
    // the later 3 is ignored.
    scale.Unserialize(Json(R"({"scalex": 2, "scalex": 3})"));
    EXPECT_EQ(scale.scalex, 2.0f);
}

// select is clamped to the last valid index only when there are items: with three, 7 becomes 2 and
// -1 becomes 0. With an empty or missing list there is no index to clamp to, and 7 or -4 stays as
// read.
TEST(SegmentsValue, ReadingClampsSelectAndNamesKinds) {
    struct Case {
        const char* json;
        int32_t select;
        int32_t ctype;
        size_t items;
    } cases[] = {
        {R"({"select": 7, "list": [{}, {}, {}]})", 2, 0, 3},
        {R"({"select": -1, "list": [{}, {}, {}]})", 0, 0, 3},
        {R"({"select": 7})", 7, 0, 0},
        {R"({"select": -4, "list": []})", -4, 0, 0},
        {R"({"ctype": "DIR"})", 0, 1, 0},
        {R"({"ctype": "TxtAlign"})", 0, 2, 0},
        {R"({"ctype": ""})", 0, 3, 0},
        {R"({"ctype": "sideways"})", 0, 0, 0},
        {"{}", 0, 0, 0},
    };
    for (const auto& c : cases) {
        Segments segments;
        // Starts at a code other than 0, so the rows that expect 0 prove that an unknown or
        // missing name resets the field.
        segments.ctype = 2;
        EXPECT_TRUE(segments.Unserialize(Json(c.json)));
        EXPECT_EQ(segments.select, c.select) << c.json;
        EXPECT_EQ(segments.ctype, c.ctype) << c.json;
        // Reading leaves a list object in place even when the key is missing, so code that runs
        // after a read gets an empty list and not a null pointer.
        ASSERT_TRUE(segments.list) << c.json;
        EXPECT_EQ(segments.list->size(), c.items) << c.json;
    }

    Segments segments;
    segments.Unserialize(Json(R"({"list": [{"title": "T"}]})"));
    // This reference points into the list and must not be used once the list is reset below.
    const SegmentItem& item = segments.list->front();
    EXPECT_EQ(item.data, -1);
    EXPECT_TRUE(item.enable);
    EXPECT_TRUE(item.visibility);
    EXPECT_EQ(item.icon, "");

    // An unnamed code is written as "undef".
    segments.ctype = 42;
    EXPECT_NE(Write(segments).find(R"("ctype":"undef")"), std::string::npos);
    // Without a list the writer gives an empty array.
    segments.list.reset();
    EXPECT_NE(Write(segments).find(R"("list":[])"), std::string::npos);
}

TEST(SegmentsValue, CopiesShareTheListAndMovesHandItOver) {
    Segments original;
    original.select = 1;
    original.list = Items({{"i", "A", 0, true, true}, {"j", "B", 1, true, true}});

    // Copying is shallow for the list and deep for select: an edit through one copy's list shows
    // in the other, while each has its own selection.
    Segments copy(original);
    EXPECT_EQ(copy.list, original.list);
    (*copy.list)[0].title = "changed";
    EXPECT_EQ((*original.list)[0].title, "changed");
    copy.select = 0;
    EXPECT_EQ(original.select, 1);

    Segments assigned;
    assigned = original;
    EXPECT_EQ(assigned.list, original.list);
    // The three owners are original, copy and assigned.
    EXPECT_EQ(original.list.use_count(), 3);

    // Reading the copy makes it a new list; the shared one is left alone.
    copy.Unserialize(Json(R"({"list": [{"title": "new"}]})"));
    EXPECT_EQ((*original.list)[0].title, "changed");
    // copy has let go of the shared list, which leaves original and assigned. Had reading filled
    // the list in place, the title would have changed for all three.
    EXPECT_EQ(original.list.use_count(), 2);

    // A raw pointer remembers which list it was without adding an owner, so the count checked at
    // the end stays exact.
    const auto* items = original.list.get();
    Segments moved(std::move(original));
    EXPECT_EQ(moved.list.get(), items);
    EXPECT_FALSE(original.list);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(moved.select, 1);

    Segments target;
    target.list = Items({{}});
    // The weak pointer watches the list without keeping it alive. target is its only owner, so it
    // expires exactly when the move assignment lets it go.
    std::weak_ptr<std::vector<SegmentItem>> former = target.list;
    target = std::move(moved);
    EXPECT_EQ(target.list.get(), items);
    EXPECT_FALSE(moved.list);               // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(former.expired());          // the target's former list was released
    EXPECT_EQ(target.list.use_count(), 2);  // target and `assigned`
}

// Equality covers select, the number of items, and their titles and icons. Code that must notice a
// change of data, enable or visibility cannot rely on it.
TEST(SegmentsValue, EqualWhenTitlesAndIconsAreEqual) {
    auto make = [](int32_t select, std::shared_ptr<std::vector<SegmentItem>> list) {
        Segments s;
        s.select = select;
        s.list = std::move(list);
        return s;
    };
    const Segments base = make(0, Items({{"i", "A", 0, true, true}}));
    EXPECT_EQ(base, make(0, Items({{"i", "A", 7, false, false}})));  // data and flags take no part
    EXPECT_NE(base, make(0, Items({{"x", "A", 0, true, true}})));    // icon differs
    EXPECT_NE(base, make(0, Items({{"i", "B", 0, true, true}})));    // title differs
    EXPECT_NE(base, make(1, Items({{"i", "A", 0, true, true}})));
    EXPECT_NE(base, make(0, Items({{"i", "A", 0, true, true}, {"i", "A", 0, true, true}})));
    EXPECT_NE(base, make(0, nullptr));  // an absent list counts as empty
    // A null list and an empty one are equal, so two equal values may still differ in whether list
    // can be dereferenced.
    EXPECT_EQ(make(0, nullptr), make(0, Items({})));
}

// Keys are parsed leniently: leading space is skipped and text after the numerals is ignored, so
// "12abc" is 12 and " -3" is -3. For a new key a short array is filled up with zeros, and numbers
// past the ninth are dropped.
TEST(StabMaps, ReadingAddsToTheMapAndParsesKeysLikeStoll) {
    StabMotions motions;
    motions.motions[5] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
    motions.Unserialize(
        Json(R"({"StabMotions": {"12abc": [1, 2], " -3": [1,2,3,4,5,6,7,8,9,10,11,12], "7": []}})"));
    // Key 5 from before, plus 12 and -3. Reading merges into the map and does not clear it first.
    EXPECT_EQ(motions.motions.size(), 3u);
    EXPECT_EQ(motions.motions.at(12), (StabMotions::Motion{1, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(motions.motions.at(-3), (StabMotions::Motion{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(motions.motions.count(7), 0u);  // an empty array creates no entry
    EXPECT_EQ(motions.motions.at(5)[0], 5.0f);

    // A short array over an existing key keeps the key's later numbers.
    motions.Unserialize(Json(R"({"StabMotions": {"5": [0.5]}})"));
    EXPECT_EQ(motions.motions.at(5), (StabMotions::Motion{0.5f, 5, 5, 5, 5, 5, 5, 5, 5}));
    EXPECT_TRUE(motions.Unserialize(Json("{}")));
    EXPECT_EQ(motions.motions.size(), 3u);

    const StabMotions before = motions;
    try {
        // The good key "40" comes before the bad one, so the comparison after the catch fails if
        // entries are stored while later keys are still unread.
        motions.Unserialize(Json(R"({"StabMotions": {"40": [1], "abc": [1]}})"));
        FAIL() << "no error for a key without numerals";
    } catch (const std::invalid_argument& error) {
        // A bad key raises a standard exception and not SerializationException, so callers that
        // catch only the latter will miss it. The message text is part of the check.
        EXPECT_STREQ(error.what(), "invalid stoll argument");
    }
    EXPECT_EQ(motions, before);
    try {
        // This number is about 1e20, while the largest 64-bit key is about 9.2e18.
        motions.Unserialize(Json(R"({"StabMotions": {"99999999999999999999": [1]}})"));
        FAIL() << "no error for a key beyond 64 bits";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "stoll argument out of range");
    }

    StabTrimRatios ratios;
    // The text "x" under key 4 is skipped without an error, whereas a text inside a motion array
    // throws. "+5" is read as 5, so two entries remain.
    ratios.Unserialize(Json(R"({"StabTrimRatios": {"3": 0.5, "4": "x", "+5": 2}})"));
    EXPECT_EQ(ratios.ratios.size(), 2u);
    EXPECT_EQ(ratios.ratios.at(3), 0.5f);
    EXPECT_EQ(ratios.ratios.at(5), 2.0f);
    EXPECT_THROW(ratios.Unserialize(Json(R"({"StabTrimRatios": {"": 1}})")), std::invalid_argument);
}

TEST(StabMaps, OrderLexicographically) {
    StabTrimRatios a, b;
    a.ratios[1] = 0.5f;
    b.ratios[1] = 0.5f;
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a < b);
    b.ratios[2] = 0.0f;
    EXPECT_TRUE(a < b);  // a proper prefix orders first
    // The entries at key 1 are now 0.25 and 0.5, so the order is settled there, before the lengths
    // of the maps matter.
    a.ratios[1] = 0.25f;
    EXPECT_TRUE(a < b);  // the first differing number decides
    StabMotions m, n;
    // Both motions are all zeros, so only the keys 2 and 3 can decide.
    m.motions[2] = {};
    n.motions[3] = {};
    EXPECT_TRUE(m < n);  // the key before the numbers
    EXPECT_NE(m, n);
}

TEST(ValueOperators, ComparisonsAndArithmetic) {
    // A different model is a different value, though neither orders before the other.
    EXPECT_FALSE(AIEnable(true, 1) == AIEnable(true, 9));
    // The order looks at enable alone, false before true. Two values that differ only in the model
    // are therefore unequal yet equivalent under <, and a std::set would keep just one of them.
    EXPECT_TRUE(AIEnable(false, 9) < AIEnable(true, 0));
    EXPECT_FALSE(AIEnable(true, 9) < AIEnable(true, 0));
    EXPECT_FALSE(AIEnable(true, 0) < AIEnable(true, 9));

    // Angles compare as plain floats, so one holding NaN is not even equal to itself.
    EXPECT_NE(Angle(NAN), Angle(NAN));
    EXPECT_TRUE(Angle(1.0f) < Angle(2.0f));
    EXPECT_EQ((Angle(10.0f) + Angle(5.0f)).degrees, 15.0f);
    EXPECT_EQ((Angle(10.0f) - Angle(5.0f)).degrees, 5.0f);
    // The product is formed in double and rounded to float once. The expected value is built the
    // same way because multiplying in float may round differently.
    EXPECT_EQ((Angle(0.1f) * 3.0).degrees, static_cast<float>(static_cast<double>(0.1f) * 3.0));

    // Sums stop at 255: 200 + 100 gives 255, and so does alpha 100 + 200. ha comes from the left
    // operand.
    const ColorValue sum = ColorValue(200, 10, 0, 100, false) + ColorValue(100, 10, 0, 200, true);
    EXPECT_EQ(sum, ColorValue(255, 20, 0, 255, false));
    EXPECT_TRUE(ColorValue(1, 1, 1, 1, true) < ColorValue(2, 2, 2, 2, false));
    // A lexicographic order would say true here, since r is 1 against 2. The larger b, 3 against
    // 2, prevents it.
    EXPECT_FALSE(ColorValue(1, 1, 3, 1) < ColorValue(2, 2, 2, 2));

    const ColorValue black(0, 0, 0, 255), white(255, 255, 255, 255, false);
    // Halfway from 0 to 255 is 127.5, which is cut to 127 and not rounded up. ha comes from the
    // first colour, and a fraction above 1 acts as 1.
    EXPECT_EQ(ColorValue(black, white, 0.5f), ColorValue(127, 127, 127, 255, true));
    EXPECT_EQ(ColorValue(black, white, 1.7f), ColorValue(255, 255, 255, 255, true));
    EXPECT_EQ(ColorValue(white, black, 2.0f), ColorValue(0, 0, 0, 255, false));
    // A NaN fraction gives 0 in all four channels, even in alpha, where both ends are 255.
    EXPECT_EQ(ColorValue(black, white, NAN), ColorValue(0, 0, 0, 0, true));

    ColorValuePair from, to;
    from.changingGradual = true;
    from.rotate = 10.0;
    to.rotate = 30.0;
    to.start = white;
    // Rotation goes from 10 to 30 and is 20 halfway. The start colours blend by the same rule as
    // single colours, from the default opaque black to white.
    const ColorValuePair mid = ColorValuePair::Interpolate(from, to, 0.5f);
    EXPECT_TRUE(mid.changingGradual);
    EXPECT_EQ(mid.rotate.value, 20.0);
    EXPECT_EQ(mid.start, ColorValue(127, 127, 127, 255, true));
    const ColorValuePair added = from + to;
    EXPECT_EQ(added.rotate.value, 40.0);
    EXPECT_TRUE(added.changingGradual);
    ColorValuePair near = from;
    near.rotate = 10.0 + 1e-12;
    EXPECT_EQ(near, from);  // rotation compared within tolerance

    EXPECT_EQ(PixPos(1, 2) + PixPos(3, 4), PixPos(4, 6));
    EXPECT_EQ(PixPos(1, 2) - PixPos(3, 4), PixPos(-2, -2));
    EXPECT_EQ(PixPos(1, 2) * 0.5, PixPos(0.5f, 1.0f));
    EXPECT_TRUE(PixPos(0, 0) < PixPos(1, 1));
    // x alone would order these two, 0 before 1, but y is 2 against 1. Both coordinates have to be
    // smaller.
    EXPECT_FALSE(PixPos(0, 2) < PixPos(1, 1));
    EXPECT_EQ(PixPos().x, 0.5f);
}

// The constructor turns x and y into a length and an angle in degrees: (3, 4) gives 5 and about
// 53.13. The angle takes the sign of y, and ToPoint goes back within float rounding.
TEST(OffsetValue, PolarFromCartesian) {
    const Offset a(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(a.dist, 5.0f);
    EXPECT_NEAR(a.angle, 53.13f, 0.01f);
    const Offset b(3.0f, -4.0f);
    EXPECT_EQ(b.dist, a.dist);
    EXPECT_EQ(b.angle, -a.angle);
    const PairF point = b.ToPoint();
    EXPECT_NEAR(point.x.value, 3.0, 1e-5);
    EXPECT_NEAR(point.y.value, -4.0, 1e-5);
    // The angle covers the full circle: a quotient y / x would give 0 for this point and lose its
    // direction.
    EXPECT_NEAR(Offset(-1.0f, 0.0f).angle, 180.0f, 1e-4f);

    const Offset keep(0.015f, 0.0f);
    EXPECT_FLOAT_EQ(keep.dist, 0.015f);
    EXPECT_EQ(keep.angle, 0.0f);
    // Very short offsets collapse to zero, angle included. The length decides, not the single
    // coordinates: (0.01, 0.01) is about 0.01414 long and is dropped, while 0.015 above is kept.
    for (const Offset& small : {Offset(0.014f, 0.0f), Offset(0.01f, 0.01f)}) {
        EXPECT_EQ(small.dist, 0.0f);
        EXPECT_EQ(small.angle, 0.0f);
    }
}
