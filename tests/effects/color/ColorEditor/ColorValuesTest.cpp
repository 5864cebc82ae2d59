// Colour wheels, HSL lists and blend colours: JSON forms, readers and their settings.

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/effects/color/ColorEditor/BlendColor.h"
#include "src/effects/color/ColorEditor/ColorWheel.h"
#include "src/effects/color/ColorEditor/HSLColors.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

// Covers three JSON-backed value types, colour wheels, HSL lists and blend colours, and the
// settings that hold them. Parse and Write turn text into documents and back, so tests can edit
// JSON as text or compare it exactly. FunctionOfFailedRead feeds a setting bad input and turns the
// exception into one comparable string. Wheels and blend colours are read completely or not at
// all, whereas an HSL list drops unusable entries and keeps the others.
rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    // This has to be EXPECT, because a fatal ASSERT returns without a value and cannot be used in
    // a function that returns one.
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

std::string Write(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

// Joins the function and message of the exception into one string. If nothing is thrown it returns
// "no exception", so the caller's comparison fails with readable text.
template <typename T>
std::string FunctionOfFailedRead(const std::string& json) {
    SimpleDynamicSetting<T> setting(1, TimeKey(10000.0), T());
    try {
        setting.Unserialize(Parse(json));
    } catch (const SerializationException& error) {
        return error.Function() + " / " + error.Message();
    }
    return "no exception";
}

}  // namespace

TEST(ColorWheelTest, DefaultJsonAndRoundTrip) {
    ColorWheel wheel;
    rapidjson::Document document;
    const std::string written = Write(wheel.ToJson(document));
    // The expected text is exactly 100 characters long, so the cut loses nothing: it covers the
    // six Shadows members and HalftoneH with its comma. Gains must print as 0.0 and the H, S and L
    // values as integers.
    EXPECT_EQ(
        written.substr(0, 100),
        std::string(
            R"({"ShadowsH":0,"ShadowsS":0,"ShadowsL":50,"ShadowsR":0.0,"ShadowsG":0.0,"ShadowsB":0.0,"HalftoneH":0,)")
            .substr(0, 100));
    EXPECT_NE(written.find(R"("ShiftL":50,"ShiftR":0.0,"ShiftG":0.0,"ShiftB":0.0})"), std::string::npos);
    // Four groups, Shadows, Halftone, Highlights and Shift, with six members each give 24.
    EXPECT_EQ(wheel.ToJson(document).MemberCount(), 24u);

    wheel.HighlightsB = 0.25f;
    wheel.ShiftH = 120;
    ColorWheel read;
    EXPECT_TRUE(read.Unserialize(wheel.ToJson(document)));
    EXPECT_TRUE(read == wheel);
    // One non-zero gain makes a group active, while Shadows at its defaults, including lightness
    // 50, is not.
    EXPECT_TRUE(read.HighlightsActive());
    EXPECT_FALSE(read.ShadowsActive());
}

TEST(ColorWheelTest, IncompleteOrWrongKindChangesNothing) {
    ColorWheel full;
    // The JSON carries 0.5 here while the target wheels start at 0, so a partial read would show
    // up in ShadowsR.
    full.ShadowsR = 0.5f;
    rapidjson::Document document;
    const std::string base = Write(full.ToJson(document));
    struct Case {
        const char* name;
        std::string from, to;  // replace in the full JSON
    };
    // Each case spoils one member and leaves the others valid. ShiftB comes last in the JSON, so a
    // reader that assigned as it went would already have stored ShadowsR before missing it.
    const Case cases[] = {
        {"missing ShiftB", R"(,"ShiftB":0.0)", ""},
        {"hue as fraction", R"("ShadowsH":0)", R"("ShadowsH":0.5)"},
        {"gain as string", R"("ShadowsR":0.5)", R"("ShadowsR":"0.5")"},
        {"lightness null", R"("HalftoneL":50)", R"("HalftoneL":null)"},
    };
    for (const Case& c : cases) {
        std::string json = base;
        const size_t at = json.find(c.from);
        // Must stop the test if the text is not found, because replace at npos would throw.
        ASSERT_NE(at, std::string::npos) << c.name;
        json.replace(at, c.from.size(), c.to);
        ColorWheel wheel;
        // A value that differs from both the default and the JSON shows that a failed read neither
        // resets nor overwrites the wheel.
        wheel.HalftoneG = 2.0f;
        EXPECT_FALSE(wheel.Unserialize(Parse(json))) << c.name;
        EXPECT_EQ(wheel.HalftoneG, 2.0f) << c.name;
        EXPECT_EQ(wheel.ShadowsR, 0.0f) << c.name;
    }
    ColorWheel wheel;
    wheel.ShiftR = 1.0f;
    EXPECT_FALSE(wheel.Unserialize(Parse("[1,2]")));
    EXPECT_EQ(wheel.ShiftR, 1.0f);
    // An integer gain is a number and reads as a float.
    std::string json = base;
    // 14 is the length of the searched text, the quoted name with its colon and 0.5.
    json.replace(json.find(R"("ShadowsR":0.5)"), 14, R"("ShadowsR":1)");
    EXPECT_TRUE(wheel.Unserialize(Parse(json)));
    EXPECT_EQ(wheel.ShadowsR, 1.0f);
}

TEST(ColorWheelTest, ExactEqualityAndSettings) {
    ColorWheel a, b;
    b.ShadowsL = 51;
    EXPECT_FALSE(a == b);
    b = a;
    // The smallest float above 0 already makes two wheels differ, so equality uses no tolerance.
    b.ShiftG = std::nextafter(0.0f, 1.0f);
    EXPECT_FALSE(a == b);
    ColorWheel nan;
    nan.ShiftR = NAN;
    // Exact float comparison means a wheel holding NaN is not even equal to itself.
    EXPECT_FALSE(nan == nan);

    SimpleDynamicSetting<ColorWheel> setting(1, TimeKey(10000.0), ColorWheel());
    EXPECT_EQ(setting.GetValueType(), 32);
    EXPECT_TRUE(setting.IsDefault());
    // Storing a value equal to the current one is not a change, so the call returns false.
    EXPECT_FALSE(setting.SetValue(TimeKey(0.0), ColorWheel()));
    ColorWheel lighter;
    lighter.HalftoneL = 60;
    EXPECT_TRUE(setting.SetValue(TimeKey(0.0), lighter));
    EXPECT_FALSE(setting.IsDefault());
    EXPECT_FALSE(setting.OffsetKeyValues(lighter));
    EXPECT_TRUE(setting.IsInRange(lighter));
    // Interpolation 0, which holds a value until the next keyframe, is the one kind offered for
    // wheels.
    EXPECT_EQ(setting.GetSupportedInterpolations(), std::vector<int>{0});
    // A keyframe value the reader ignores becomes the default wheel.
    EXPECT_TRUE(setting.ValueFromJson(Parse("{}")) == ColorWheel());
    EXPECT_EQ(FunctionOfFailedRead<ColorWheel>(R"({"EffectSetting":{},"values":{}})"),
              "SimpleDynamicSetting<struct ColorWheel>::Unserialize / points is not array");
}

TEST(HSLColorsTest, JsonRoundTripAndDaultTypeIgnoredByEquality) {
    HSLColors list;
    HSLColor entry;
    entry.daultType = 3;
    entry.hue = 350;
    entry.hueRange = 40;
    entry.hueOffset = -20;
    list.entries = {entry, HSLColor()};
    rapidjson::Document document;
    const rapidjson::Value json = list.ToJson(document);
    const std::string written = Write(json);
    // Both sides are cut to 60 characters, which ends inside the name hueLeftGradientRange; the
    // members before it are compared in full.
    EXPECT_EQ(
        written.substr(0, 60),
        std::string(R"([{"daultType":3,"hue":350,"hueRange":40,"hueLeftGradientRange":0)").substr(0, 60));
    EXPECT_NE(written.find(R"("lumOffset":0,"alphaOffset":0})"), std::string::npos);
    HSLColors read;
    EXPECT_TRUE(read.Unserialize(json));
    ASSERT_EQ(read.entries.size(), 2u);
    // Checked by itself because the list comparison that follows would not notice a lost
    // daultType.
    EXPECT_EQ(read.entries[0].daultType, 3);
    EXPECT_TRUE(read == list);

    HSLColors other = list;
    other.entries[0].daultType = 9;
    EXPECT_TRUE(other == list);
    // The entries differ in hue, so swapping them shows that order counts; removing one afterwards
    // shows that length does too.
    std::swap(other.entries[0], other.entries[1]);
    EXPECT_FALSE(other == list);
    other.entries.pop_back();
    EXPECT_FALSE(other == list);
    EXPECT_EQ(Write(HSLColors().ToJson(document)), "[]");
}

TEST(HSLColorsTest, ReaderSkipsWhatItCannotTake) {
    HSLColor first;
    first.hue = 10;
    HSLColor second;
    second.hue = 20;
    HSLColor third;
    third.hue = 30;
    HSLColors three;
    three.entries = {first, second, third};
    rapidjson::Document document;
    rapidjson::Value json = three.ToJson(document);
    // One absent member makes the whole entry unusable, so the one with hue 20 is dropped.
    json[1].RemoveMember("alphaOffset");
    json.PushBack(rapidjson::Value(5), document.GetAllocator());
    json.PushBack(rapidjson::Value("x"), document.GetAllocator());
    rapidjson::Value wrongKind = three.ToJson(document)[0].GetObject();
    // A fraction where an integer is expected also rejects the entry, although its other members
    // are intact.
    wrongKind["sat"] = 0.5;
    json.PushBack(wrongKind, document.GetAllocator());
    HSLColors read;
    // The array now has six elements: hues 10, 20 and 30, a number, a string and the entry with
    // the fractional sat. Reading still succeeds and keeps the entries with hues 10 and 30, in
    // order.
    EXPECT_TRUE(read.Unserialize(json));
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].hue, 10);
    EXPECT_EQ(read.entries[1].hue, 30);
    // Anything but an array fails as a whole, and the entries read before stay in place.
    EXPECT_FALSE(read.Unserialize(Parse(R"({"hue":1})")));
    EXPECT_EQ(read.entries.size(), 2u);

    SimpleDynamicSetting<HSLColors> setting(1, TimeKey(10000.0), HSLColors());
    EXPECT_TRUE(setting.ValueFromJson(Parse("{}")).entries.empty());
    HSLColors tagged;
    tagged.entries = {HSLColor()};
    EXPECT_TRUE(setting.SetValue(TimeKey(0.0), tagged));
    tagged.entries[0].daultType = 7;
    // Equality ignores daultType, so a list differing just in that field counts as unchanged. The
    // new list is not stored, and the next line still reads 0.
    EXPECT_FALSE(setting.SetValue(TimeKey(0.0), tagged));
    EXPECT_EQ(setting.GetValue(TimeKey(0.0)).entries[0].daultType, 0);
    EXPECT_EQ(FunctionOfFailedRead<HSLColors>(R"({"EffectSetting":{},"values":3})"),
              "SimpleDynamicSetting<struct HSLColors>::Unserialize / points is not array");
}

TEST(BlendColorTest, JsonReaderAndSettings) {
    BlendColor colour;
    rapidjson::Document document;
    EXPECT_EQ(Write(colour.ToJson(document)),
              R"({"r":0,"g":0,"b":0,"a":0,"enabled":false,"mode":0,"upper":false})");
    // 300 and -5 lie outside the byte range and must survive the round trip, so the channels are
    // neither clamped nor wrapped.
    colour.r = 300;
    colour.b = -5;
    colour.a = 128;
    colour.enabled = true;
    colour.mode = 7;
    BlendColor read;
    EXPECT_TRUE(read.Unserialize(colour.ToJson(document)));
    EXPECT_TRUE(read == colour);
    EXPECT_EQ(read.b, -5);

    struct Case {
        const char* name;
        const char* json;
        bool taken;
    };
    // Missing members, fractions and strings in number fields are refused. A number for enabled is
    // the exception: the object is accepted, but 1 reads as false, not true.
    const Case cases[] = {
        {"no upper", R"({"r":1,"g":2,"b":3,"a":4,"enabled":true,"mode":1})", false},
        {"fraction", R"({"r":1.5,"g":2,"b":3,"a":4,"enabled":true,"mode":1,"upper":true})", false},
        {"string mode", R"({"r":1,"g":2,"b":3,"a":4,"enabled":true,"mode":"1","upper":true})", false},
        {"array", "[1,2]", false},
        {"null", "null", false},
        {"enabled 1", R"({"r":1,"g":2,"b":3,"a":4,"enabled":1,"mode":1,"upper":true})", true},
    };
    for (const Case& c : cases) {
        // Starts from a colour with enabled true, upper false and b -5, so each check below sees a
        // real change when the JSON is taken, and an untouched value when it is refused.
        BlendColor value = colour;
        EXPECT_EQ(value.Unserialize(Parse(c.json)), c.taken) << c.name;
        if (c.taken) {
            EXPECT_FALSE(value.enabled) << c.name;
            EXPECT_TRUE(value.upper) << c.name;
            EXPECT_EQ(value.b, 3) << c.name;
        } else {
            EXPECT_TRUE(value == colour) << c.name;
        }
    }

    SimpleDynamicSetting<BlendColor> setting(1, TimeKey(10000.0), BlendColor());
    EXPECT_TRUE(setting.IsDefault());
    BlendColor upper;
    upper.upper = true;
    EXPECT_TRUE(setting.SetValue(TimeKey(0.0), upper));
    EXPECT_FALSE(setting.SetValue(TimeKey(0.0), upper));
    // An incomplete object does not fill in r alone; the result is the default colour.
    EXPECT_TRUE(setting.ValueFromJson(Parse(R"({"r":5})")) == BlendColor());
    // Keyframes hold: between two the earlier value, before the first the first one.
    BlendColor red;
    red.r = 255;
    setting.AddKeyframe(TimeKey(1000.0));
    // The new keyframe is overwritten with red, so the flag-only colour stored earlier does not
    // remain at 1000. The later SetValue at 3000 adds its own keyframe.
    setting.SetValue(TimeKey(1000.0), red);
    setting.SetValue(TimeKey(3000.0), upper);
    EXPECT_TRUE(setting.GetValue(TimeKey(0.0)) == red);
    EXPECT_TRUE(setting.GetValue(TimeKey(2999.0)) == red);
    EXPECT_TRUE(setting.GetValue(TimeKey(3000.0)) == upper);
    // Two keyframes exist, so the refusal comes from the value type and not from a lack of points.
    EXPECT_FALSE(setting.OffsetKeyValues(red));
    EXPECT_EQ(FunctionOfFailedRead<BlendColor>(R"({"EffectSetting":{},"values":{}})"),
              "SimpleDynamicSetting<struct BlendColor>::Unserialize / points is not array");
}
