/*
 * Exercises the typed setting that holds one constant value with a default and optional bounds.
 * Make builds a setting, Written and Read run the value converters directly, and Refusal turns a
 * thrown SerializationException into text that can be compared. Values enter by setter, setting
 * JSON, preset or copy, and the tests check that each route respects the bounds and that refused
 * input leaves the old state in place. The remaining tests cover cloning, copies between settings
 * of different types, and the fixed answers to keyframe queries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/AttributePreset.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/model/effectmodel/Attribute/HHMMSS.h"
#include "src/model/effectmodel/Attribute/PixRect.h"
#include "tests/model/effectmodel/Attribute/TestDoubles.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using testdoubles::FakeEffect;

// The value given is both the default and the starting value, and a null bound means no limit on
// that side. The id "s" turns up at the end of the expected error messages, and name and
// description fall back to it.
template <typename T>
std::shared_ptr<EffectSetting<T>> Make(T value, std::shared_ptr<T> min = nullptr,
                                       std::shared_ptr<T> max = nullptr, Effect* owner = nullptr) {
    auto setting = std::make_shared<EffectSetting<T>>(0, TimeKey(10.0), value, min, max, nullptr, owner);
    setting->SetInfo("s", "", "");
    return setting;
}

// A text that does not parse marks the test as failed but still returns a document, so the caller
// carries on.
rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document document;
    EXPECT_TRUE(ParseJson(text.c_str(), document)) << text;
    return document;
}

// The setting only gives access to the converter; what gets written is the argument. The result is
// turned into a string while the document is still alive.
template <typename T>
std::string Written(const T& value) {
    auto setting = Make<T>(value);
    rapidjson::Document document;
    return JsonToString(setting->ValueToJson(value, document));
}

// Calls the reader alone on a setting without bounds, so the result shows the conversion and no
// clamping.
template <typename T>
T Read(const std::string& json) {
    auto setting = Make<T>(T());
    rapidjson::Document document = Parse(json);
    return setting->ValueFromJson(document);
}

// Runs `action`, expecting a SerializationException; returns "function|message".
template <typename F>
std::string Refusal(F action) {
    // If nothing is thrown the result is "<accepted>", which matches no expected message and so
    // shows up plainly in a failed comparison. Exceptions of other types pass through to the test.
    try {
        action();
    } catch (const SerializationException& e) {
        return e.Function() + "|" + e.Message();
    }
    return "<accepted>";
}

// The codes are compared as plain numbers, so renumbering a type fails here even if its settings
// still work. Types of equal width but different sign, such as int and unsigned int, have separate
// codes.
TEST(EffectSetting, ValueTypeCodes) {
    EXPECT_EQ(Make<bool>(false)->GetValueType(), 0);
    EXPECT_EQ(Make<char>('a')->GetValueType(), 1);
    EXPECT_EQ(Make<int>(0)->GetValueType(), 2);
    EXPECT_EQ(Make<int64_t>(0)->GetValueType(), 3);
    EXPECT_EQ(Make<unsigned char>(0)->GetValueType(), 4);
    EXPECT_EQ(Make<unsigned int>(0)->GetValueType(), 5);
    EXPECT_EQ(Make<uint64_t>(0)->GetValueType(), 6);
    EXPECT_EQ(Make<float>(0)->GetValueType(), 7);
    EXPECT_EQ(Make<double>(0)->GetValueType(), 8);
    EXPECT_EQ(Make<std::string>("")->GetValueType(), 9);
    EXPECT_EQ(Make<ValueKey>(ValueKey(0.0))->GetValueType(), 10);
    EXPECT_EQ(Make<PixRect>(PixRect())->GetValueType(), 20);
    EXPECT_EQ(Make<HHMMSS>(HHMMSS())->GetValueType(), 22);
}

TEST(EffectSetting, RectangleAndClockSettingsKeepTheirValuesInJson) {
    auto rect = Make<PixRect>(PixRect(0.0f, 0.0f, 1.0f, 1.0f));
    // The four parts are exact in binary floating point, so the comparison after the round trip
    // does not depend on rounding. The settings read back start from default-constructed values,
    // so a match has to come from the JSON.
    EXPECT_TRUE(rect->SetValue(TimeKey(0.0), PixRect(0.25f, 0.5f, 0.75f, 0.125f)));
    auto clock = Make<HHMMSS>(HHMMSS());
    EXPECT_TRUE(clock->SetValue(TimeKey(0.0), HHMMSS(12, 34, 56)));
    rapidjson::Document document;
    const rapidjson::Value rectJson = rect->Serialize(document);
    const rapidjson::Value clockJson = clock->Serialize(document);
    auto rectBack = Make<PixRect>(PixRect());
    auto clockBack = Make<HHMMSS>(HHMMSS());
    ASSERT_TRUE(rectBack->Unserialize(rectJson));
    ASSERT_TRUE(clockBack->Unserialize(clockJson));
    EXPECT_EQ(rectBack->GetValue(TimeKey(0.0)), PixRect(0.25f, 0.5f, 0.75f, 0.125f));
    EXPECT_EQ(clockBack->GetValue(TimeKey(0.0)), HHMMSS(12, 34, 56));
}

TEST(EffectSetting, BuiltInValuesInJson) {
    // The float is widened to double before writing, which brings out the digits of the nearest
    // float to 0.1. Reading narrows it back to the same float.
    EXPECT_EQ(Written<float>(0.1f), "0.10000000149011612");
    EXPECT_FLOAT_EQ(Read<float>("0.10000000149011612"), 0.1f);
    EXPECT_FLOAT_EQ(Read<float>("3"), 3.0f);
    EXPECT_EQ(Written<double>(2.5), "2.5");
    // 2^63 + 1 is too large for a signed 64-bit integer and has no exact double, so it survives
    // only if it stays an unsigned integer throughout.
    EXPECT_EQ(Written<uint64_t>((1ull << 63) + 1), "9223372036854775809");
    EXPECT_EQ(Read<uint64_t>("9223372036854775809"), (1ull << 63) + 1);
    EXPECT_EQ(Read<uint64_t>("18446744073709551615"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(Written<int64_t>(-5000000000), "-5000000000");
    EXPECT_EQ(Read<int64_t>("-5000000000"), -5000000000);
    EXPECT_EQ(Written<char>(static_cast<char>(-3)), "-3");
    // 300 is 256 + 44, so the 8-bit readers wrap around where the wider integer readers refuse a
    // number that does not fit.
    EXPECT_EQ(Read<char>("300"), static_cast<char>(44));  // low 8 bits
    EXPECT_EQ(Read<unsigned char>("300"), 44);
    // The explicit length of 5 is needed to get the zero byte into the string at all; built from
    // the bare literal it would end at "ab" before the writer was involved.
    EXPECT_EQ(Written<std::string>(std::string("ab\0cd", 5)), "\"ab\"");  // up to the first zero byte
    EXPECT_EQ(Read<std::string>("\"ab\\u0000cd\""), "ab");
    EXPECT_EQ(Written<bool>(true), "true");

    // A ValueKey writes its number only and reads back with the default tolerance.
    EXPECT_EQ(Written<ValueKey>(ValueKey(1.5, 0.5)), "1.5");
    // The integer 3 is accepted as a number here, as it is for float.
    ValueKey key = Read<ValueKey>("3");
    EXPECT_DOUBLE_EQ(key.value, 3.0);
    EXPECT_DOUBLE_EQ(key.tolerance, ValueKey::kDefaultTolerance);
}

// Unlike the other readers, the bool reader refuses nothing: a number, text, null or object simply
// reads as false.
TEST(EffectSetting, BoolReadsOnlyTheLiteralTrue) {
    EXPECT_TRUE(Read<bool>("true"));
    for (const char* text : {"false", "1", "\"true\"", "null", "{}"}) EXPECT_FALSE(Read<bool>(text)) << text;
}

TEST(EffectSetting, ReadersRefuseOtherKindsNamingTheirType) {
    struct Case {
        std::string got;
        std::string want;
    };
    // The integer cases mark the edges: 3.5 has a fraction, 4294967296 is 2^32 and does not fit an
    // int, -1 has no unsigned form, and 1e30 exceeds 64 bits. The type name is part of the
    // expected text, for example "unsigned __int64" for uint64_t, so the messages are compared
    // whole.
    const Case cases[] = {
        {Refusal([] { Read<int>("\"3\""); }),
         "EffectSetting<int>::ValueFromJson|value is not an integer, id: s"},
        {Refusal([] { Read<int>("3.5"); }),
         "EffectSetting<int>::ValueFromJson|value is not an integer, id: s"},
        {Refusal([] { Read<int>("4294967296"); }),
         "EffectSetting<int>::ValueFromJson|value is not an integer, id: s"},
        {Refusal([] { Read<unsigned int>("-1"); }),
         "EffectSetting<unsigned int>::ValueFromJson|value is not an unsigned integer, id: s"},
        {Refusal([] { Read<uint64_t>("-1"); }),
         "EffectSetting<unsigned __int64>::ValueFromJson|value is not an unsigned 64-bit integer, id: s"},
        {Refusal([] { Read<int64_t>("1e30"); }),
         "EffectSetting<__int64>::ValueFromJson|value is not a 64-bit integer, id: s"},
        {Refusal([] { Read<float>("null"); }),
         "EffectSetting<float>::ValueFromJson|value is not a number, id: s"},
        {Refusal([] { Read<ValueKey>("[1]"); }),
         "EffectSetting<class ValueKey>::ValueFromJson|value is not a number, id: s"},
        {Refusal([] { Read<std::string>("7"); }),
         "EffectSetting<class std::basic_string<char,struct std::char_traits<char>,class "
         "std::allocator<char> "
         ">>::ValueFromJson|value is not a string, id: s"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(EffectSetting, SettingJsonRoundTrip) {
    auto source = Make<int>(5);
    source->SetInfo("radius", "Radius", "");
    // Moves the value away from the default of 5, so the 42 in the JSON is known to be the current
    // value.
    source->SetValue(TimeKey(0.0), 42);
    rapidjson::Document document;
    rapidjson::Value json = source->Serialize(document);
    // The base part sits in an object of its own with the value beside it. The default is not
    // written, which is why the target below keeps its own.
    EXPECT_EQ(
        JsonToString(json),
        "{\"EffectSettingBase\":{\"id\":\"radius\",\"name\":\"Radius\",\"describe\":\"Radius\","
        "\"uniformName\":\"\",\"visible\":true,\"effectEnableSetting\":false,\"mAffectDataOrgnization\":"
        "false,"
        "\"mAffectTimelineBlock\":false,\"mAffectGLCtrlGraph\":false,\"duration\":10.0,\"validStart\":0.0,"
        "\"validEnd\":10.0},\"constantValue\":42}");

    auto target = Make<int>(1);
    ASSERT_TRUE(target->Unserialize(json));
    EXPECT_EQ(target->GetId(), "radius");
    EXPECT_EQ(target->GetValue(TimeKey(0.0)), 42);
    EXPECT_EQ(target->GetDefaultValue(), 1);  // the default is never read from JSON
    // 42 is compared with the target's own default of 1, not with the source's default of 5.
    EXPECT_FALSE(target->IsDefault());
}

// JSON carries only the number of a ValueKey, and the reader alone would give it the default
// tolerance. Storing the value puts the setting's tolerance of 0.25 back.
TEST(EffectSetting, ReadValueKeepsTheSettingsTolerance) {
    auto setting = Make<ValueKey>(ValueKey(0.0, 0.25));
    rapidjson::Document document = Parse("{\"constantValue\":2}");
    setting->PresetUnserialize(document, TimeKey(0.0), TimeKey(-1.0));
    ValueKey value = setting->GetValue(TimeKey(0.0));
    EXPECT_DOUBLE_EQ(value.value, 2.0);
    EXPECT_DOUBLE_EQ(value.tolerance, 0.25);
}

TEST(EffectSetting, RefusedSettingObjectChangesNothing) {
    // Every member here is valid and several differ from the setting's state, so a base part
    // applied too early would show up as a changed id, visibility or duration.
    const std::string base =
        "{\"id\":\"new\",\"name\":\"\",\"describe\":\"\",\"uniformName\":\"\",\"visible\":false,"
        "\"effectEnableSetting\":false,\"mAffectDataOrgnization\":false,\"mAffectTimelineBlock\":false,"
        "\"mAffectGLCtrlGraph\":false,\"duration\":3,\"validStart\":0,\"validEnd\":3}";
    struct Case {
        std::string json;
        std::string want;
    };
    // The last two cases fix the order of work. With a good base and the value -1, the id must
    // stay "s", so the value is converted before the base is applied. With a broken base and the
    // value 9, the setting must still hold 7, so the value is stored only after the base was
    // accepted.
    const Case cases[] = {
        {"[]", "EffectSetting<unsigned __int64>::Unserialize|value is not object, id: s"},
        {"{\"constantValue\":1}", "EffectSetting<unsigned __int64>::Unserialize|value lost key information"},
        {"{\"EffectSettingBase\":" + base + "}",
         "EffectSetting<unsigned __int64>::Unserialize|value lost key information"},
        {"{\"EffectSettingBase\":" + base + ",\"constantValue\":-1}",
         "EffectSetting<unsigned __int64>::ValueFromJson|value is not an unsigned 64-bit integer, id: s"},
        {"{\"EffectSettingBase\":{\"id\":\"new\"},\"constantValue\":9}",
         "EffectSettingBase::Unserialize|value lost key information"},
    };
    for (const Case& c : cases) {
        auto setting = Make<uint64_t>(7);
        rapidjson::Document document = Parse(c.json);
        EXPECT_EQ(Refusal([&] { setting->Unserialize(document); }), c.want) << c.json;
        EXPECT_EQ(setting->GetId(), "s");
        EXPECT_TRUE(setting->IsVisible());
        EXPECT_DOUBLE_EQ(setting->GetDuration().value, 10.0);
        EXPECT_EQ(setting->GetValue(TimeKey(0.0)), 7u);
    }
}

// A preset carries the value without the base part, so applying one leaves id, flags and times out
// of it. The target already has the default 3, and reading 7 shows that the value was taken from
// the preset.
TEST(EffectSetting, ConstantPresetForm) {
    auto setting = Make<int>(3);
    setting->SetValue(TimeKey(0.0), 7);
    rapidjson::Document document;
    PresetRange range{TimeKey(1.0), true, TimeKey(2.0), TimeKey(3.0)};
    rapidjson::Value preset = setting->PresetSerialize(document, range);
    EXPECT_EQ(JsonToString(preset), "{\"constantValue\":7}");
    EXPECT_DOUBLE_EQ(range.start.value, 1.0);  // the range is not touched at this level

    auto target = Make<int>(3);
    target->PresetUnserialize(preset, TimeKey(0.0), TimeKey(-1.0));
    EXPECT_EQ(target->GetValue(TimeKey(0.0)), 7);

    for (const char* text : {"[7]", "7", "null"}) {
        rapidjson::Document bad = Parse(text);
        EXPECT_EQ(Refusal([&] { target->PresetUnserialize(bad, TimeKey(0.0), TimeKey(-1.0)); }),
                  "EffectSetting<int>::PresetUnserialize|value is not object, id: s");
    }
    // The key belongs to the value's own form, so an object without constantValue is refused even
    // though it holds a usable number under another name.
    rapidjson::Document missing = Parse("{\"value\":7}");
    EXPECT_EQ(Refusal([&] { target->PresetUnserialize(missing, TimeKey(0.0), TimeKey(-1.0)); }),
              "EffectSetting<int>::PresetUnserialize|value lost key information");

    // Through a stored preset: a refused value reports false and keeps the setting's value.
    AttributePreset stored;
    rapidjson::Document json = Parse("{\"uuid\":\"u\",\"value\":{\"constantValue\":true}}");
    ASSERT_TRUE(stored.Unserialize("en", json));
    EXPECT_FALSE(target->ApplyPreset(&stored, TimeKey(0.0), TimeKey(-1.0)));
    EXPECT_EQ(target->GetValue(TimeKey(0.0)), 7);
    // The same stored preset suits a bool setting, so whether a preset is refused depends on the
    // type of the setting it is applied to.
    auto flag = Make<bool>(false);
    EXPECT_TRUE(flag->ApplyPreset(&stored, TimeKey(0.0), TimeKey(-1.0)));
    EXPECT_TRUE(flag->GetValue(TimeKey(0.0)));
}

// SetValue clamps first and then reports whether the held value changed. From 5, setting 12 stores
// 10 and returns true, setting 11 clamps to 10 again and returns false, and setting -3 stores 0.
// ResetToDefault reports in the same way.
TEST(EffectSetting, SetAndResetKeepTheValueInsideTheBounds) {
    auto setting = Make<int>(5, std::make_shared<int>(0), std::make_shared<int>(10));
    EXPECT_TRUE(setting->IsDefault());
    EXPECT_FALSE(setting->SetValue(TimeKey(3.0), 5));
    EXPECT_TRUE(setting->SetValue(TimeKey(3.0), 12));
    EXPECT_EQ(setting->GetValue(TimeKey(-4.0)), 10);    // the same at every time
    EXPECT_FALSE(setting->SetValue(TimeKey(3.0), 11));  // 11 is 10 again: nothing changes
    EXPECT_TRUE(setting->SetValue(TimeKey(3.0), -3));
    EXPECT_EQ(setting->GetValue(TimeKey(0.0)), 0);
    EXPECT_FALSE(setting->IsInRange(12));
    EXPECT_EQ(setting->ClampValue(12), 10);
    EXPECT_FALSE(setting->IsDefault());
    EXPECT_TRUE(setting->ResetToDefault());
    EXPECT_EQ(setting->GetValue(TimeKey(0.0)), 5);
    EXPECT_FALSE(setting->ResetToDefault());

    auto key = Make<ValueKey>(ValueKey(1.0));
    // Whether a ValueKey changed is judged with its tolerance: a step of 1e-10 counts as the same
    // value, a step of 0.001 as a new one.
    EXPECT_FALSE(key->SetValue(TimeKey(0.0), ValueKey(1.0000000001)));
    EXPECT_TRUE(key->SetValue(TimeKey(0.0), ValueKey(1.001)));
}

// What a project or preset file holds is read into the bounds, by every reader and every copy.
TEST(EffectSetting, ValuesFromFilesAndCopiesAreClampedIntoTheBounds) {
    const auto bounded = [] {
        return Make<ValueKey>(ValueKey(0.0), std::make_shared<ValueKey>(0.0),
                              std::make_shared<ValueKey>(100.0));
    };
    // One number below the range, one above it and one inside, so the three routes are checked for
    // both bounds and for leaving a good value alone.
    for (const double stored : {-10.0, 1000.0, 42.5}) {
        const double expected = std::clamp(stored, 0.0, 100.0);
        // The setting's own JSON form, as a project file holds it, with the stored number.
        rapidjson::Document document;
        {
            auto written = bounded();
            rapidjson::Value object = written->Serialize(document);
            // Makes the document itself the written object by deep copy, so that its member can be
            // edited by name below.
            document.CopyFrom(object, document.GetAllocator());
        }
        // The number is put straight into the JSON because the setter would clamp it to 0..100
        // before it was ever written.
        document["constantValue"].SetDouble(stored);
        auto setting = bounded();
        ASSERT_TRUE(setting->Unserialize(document)) << stored;
        EXPECT_DOUBLE_EQ(setting->GetValue(TimeKey(0.0)).value, expected) << stored;

        // The preset form of the same value.
        auto preset = bounded();
        std::string text = R"({"constantValue": )";
        // std::to_string writes six decimals, for example "42.500000", which is enough to give
        // back these three numbers exactly.
        text += std::to_string(stored);
        text += "}";
        rapidjson::Document constant = Parse(text);
        preset->PresetUnserialize(constant, TimeKey(0.0), TimeKey(-1.0));
        EXPECT_DOUBLE_EQ(preset->GetValue(TimeKey(0.0)).value, expected) << stored;

        // A copy from a setting without bounds.
        auto open = Make<ValueKey>(ValueKey(0.0));
        // Without bounds this setting really holds -10 or 1000, so the clamping seen afterwards
        // must have happened in CopyFrom on the bounded side.
        ASSERT_TRUE(open->Unserialize(document));
        auto copy = bounded();
        ASSERT_TRUE(copy->CopyFrom(open));
        EXPECT_DOUBLE_EQ(copy->GetValue(TimeKey(0.0)).value, expected) << stored;
    }

    auto ratio = Make<float>(0.5f, std::make_shared<float>(0.0f), std::make_shared<float>(1.0f));
    EXPECT_TRUE(ratio->SetValue(TimeKey(0.0), 3.0f));
    EXPECT_FLOAT_EQ(ratio->GetValue(TimeKey(0.0)), 1.0f);
    // A NaN has no place in the range: the setting falls back to its default.
    ratio->SetValue(TimeKey(0.0), std::nanf(""));
    // Clamping alone cannot catch a NaN, since it compares as neither below the minimum nor above
    // the maximum. The setter therefore treats it separately, and the held 1.0 gives way to the
    // default of 0.5.
    EXPECT_FLOAT_EQ(ratio->GetValue(TimeKey(0.0)), 0.5f);
}

// A default outside the range marks "not chosen yet" (a scale of -1 that the effect replaces on its
// first draw): it stays readable, and values beyond that bound read as the mark, not as the bound.
TEST(EffectSetting, ADefaultOutsideTheRangeStaysAMark) {
    auto scale =
        Make<ValueKey>(ValueKey(-1.0), std::make_shared<ValueKey>(0.0001), std::make_shared<ValueKey>(10.0));
    EXPECT_TRUE(scale->SetValue(TimeKey(0.0), ValueKey(2.0)));
    EXPECT_TRUE(scale->SetValue(TimeKey(0.0), ValueKey(-1.0)));
    EXPECT_DOUBLE_EQ(scale->GetValue(TimeKey(0.0)).value, -1.0);
    // The mark lies below the minimum, so the upper side clamps as usual: 50 becomes 10.
    EXPECT_TRUE(scale->SetValue(TimeKey(0.0), ValueKey(50.0)));
    EXPECT_DOUBLE_EQ(scale->GetValue(TimeKey(0.0)).value, 10.0);
    // -5 is not the mark but lies on the same side of the range, so it becomes -1. Clamping it to
    // 0.0001 would make it look like a scale that had been chosen.
    scale->SetValue(TimeKey(0.0), ValueKey(-5.0));
    EXPECT_DOUBLE_EQ(scale->GetValue(TimeKey(0.0)).value, -1.0);
}

TEST(EffectSetting, RangeAndClampPerType) {
    auto bounded = Make<int>(0, std::make_shared<int>(0), std::make_shared<int>(100));
    EXPECT_EQ(bounded->ClampValue(-5), 0);
    EXPECT_EQ(bounded->ClampValue(150), 100);
    EXPECT_TRUE(bounded->IsInRange(100));
    EXPECT_FALSE(bounded->IsInRange(101));

    auto crossed = Make<int>(0, std::make_shared<int>(10), std::make_shared<int>(5));
    EXPECT_EQ(crossed->ClampValue(7), 5);
    EXPECT_EQ(crossed->ClampValue(2), 5);  // raised to the minimum, then lowered to the maximum
    // With the minimum 10 above the maximum 5 no integer satisfies both: 7 is under the minimum
    // and over the maximum at once. Clamping still ends at 5, because the maximum is applied last.
    EXPECT_FALSE(crossed->IsInRange(7));

    auto open = Make<int>(0);
    EXPECT_EQ(open->ClampValue(-1000), -1000);
    EXPECT_TRUE(open->IsInRange(std::numeric_limits<int>::max()));
    // Each bound works alone: with only a minimum of 0, -3 is raised and 50 passes unchanged.
    auto lower = Make<int>(0, std::make_shared<int>(0));
    EXPECT_EQ(lower->ClampValue(-3), 0);
    EXPECT_EQ(lower->ClampValue(50), 50);

    auto key = Make<ValueKey>(ValueKey(0.0), std::make_shared<ValueKey>(0.0));
    // A value within tolerance of the bound counts as inside and is not snapped to it, so -5e-10
    // comes back as it was. The next value, -1e-8 with a tolerance of 1e-9, lies outside and
    // becomes 0.
    EXPECT_TRUE(key->IsInRange(ValueKey(-5e-10)));
    EXPECT_DOUBLE_EQ(key->ClampValue(ValueKey(-5e-10)).value, -5e-10);
    ValueKey clamped = key->ClampValue(ValueKey(-1e-8, 1e-9));
    EXPECT_DOUBLE_EQ(clamped.value, 0.0);
    EXPECT_DOUBLE_EQ(clamped.tolerance, 1e-9);
    ValueKey wide = key->ClampValue(ValueKey(-0.5, 0.1));
    EXPECT_DOUBLE_EQ(wide.value, 0.0);
    EXPECT_DOUBLE_EQ(wide.tolerance, 0.1);  // the clamped value keeps its own tolerance

    // The bound is 2^63, which would be negative if compared as a signed number, and every large
    // value would then be ordered wrongly against it.
    auto big = Make<uint64_t>(0, nullptr, std::make_shared<uint64_t>(1ull << 63));
    EXPECT_EQ(big->ClampValue(std::numeric_limits<uint64_t>::max()), 1ull << 63);  // unsigned order
    EXPECT_TRUE(big->IsInRange(1ull << 63));

    // Bools are ordered with false below true, so a maximum of false shuts out true.
    auto flag = Make<bool>(false, nullptr, std::make_shared<bool>(false));
    EXPECT_FALSE(flag->IsInRange(true));
    EXPECT_FALSE(flag->ClampValue(true));

    auto ratio = Make<float>(0.0f, std::make_shared<float>(0.0f), std::make_shared<float>(1.0f));
    // Comparisons with NaN are false, so neither bound applies: it passes through the clamp and
    // counts as in range. Code that stores a value has to deal with NaN itself, as SetValue does.
    EXPECT_TRUE(std::isnan(ratio->ClampValue(std::nanf(""))));
    EXPECT_TRUE(ratio->IsInRange(std::nanf("")));
}

// A clone takes over texts, flags, times, value and default, but its owner is the one passed to
// Clone. The bounds are held through the same shared pointers as the source's, not duplicated.
TEST(EffectSetting, CloneSharesBoundsAndCopiesState) {
    FakeEffect first, second;
    auto min = std::make_shared<int>(0);
    auto max = std::make_shared<int>(10);
    auto source = Make<int>(5, min, max, &first);
    source->SetInfo("radius", "Radius", "How far");
    source->SetAffectTimelineBlock(true);
    source->ApplyStretch(StretchedInfoVec{{}, 1.0, 4.0, 6.0});
    source->SetValue(TimeKey(0.0), 8);

    // Clone returns a pointer to a base type, so the cast is needed to reach the typed value.
    // ASSERT_TRUE stops the test if the clone has another type, before the pointer is used.
    auto clone = std::dynamic_pointer_cast<EffectSetting<int>>(source->Clone(&second));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetOwner(), &second);
    EXPECT_EQ(clone->GetId(), "radius");
    EXPECT_EQ(clone->GetDescribe(), "How far");
    EXPECT_TRUE(clone->IsAffectTimelineBlock());
    EXPECT_DOUBLE_EQ(clone->GetDuration().value, 6.0);
    EXPECT_DOUBLE_EQ(clone->GetValidStart().value, 1.0);
    EXPECT_DOUBLE_EQ(clone->GetValidEnd().value, 4.0);
    EXPECT_EQ(clone->GetValue(TimeKey(0.0)), 8);
    EXPECT_EQ(clone->GetDefaultValue(), 5);

    *max = 7;  // a bound changed in place is seen by every copy
    EXPECT_EQ(clone->ClampValue(9), 7);
    EXPECT_EQ(source->ClampValue(9), 7);
    clone->SetValue(TimeKey(0.0), 1);
    // The values are separate, so the 1 set on the clone does not reach the source. The source
    // also still holds 8 although the shared maximum is now 7: lowering a bound in place does not
    // clamp values already held.
    EXPECT_EQ(source->GetValue(TimeKey(0.0)), 8);

    // An object outside a shared_ptr cannot hand out a shared pointer to itself, which Clone
    // needs, so it throws.
    EffectSetting<int> plain(0, TimeKey(1.0), 0);
    EXPECT_THROW(plain.Clone(nullptr), std::bad_weak_ptr);
}

TEST(EffectSetting, CopyFromAndCopyValueFrom) {
    auto source = Make<float>(1.5f);
    source->SetInfo("gain", "Gain", "");
    source->SetVisible(false);
    auto target = Make<int>(3);
    // A false result does not mean that nothing happened: with differing value types the id and
    // flags are already taken over, and only the value is left out.
    EXPECT_FALSE(target->CopyFrom(source));  // base fields copied, value not
    EXPECT_EQ(target->GetId(), "gain");
    EXPECT_FALSE(target->IsVisible());
    EXPECT_EQ(target->GetValue(TimeKey(0.0)), 3);
    EXPECT_FALSE(target->CopyValueFrom(source, nullptr));

    auto wide = Make<ValueKey>(ValueKey(4.0, 0.5));
    auto narrow = Make<ValueKey>(ValueKey(0.0, 1e-9));
    narrow->SetInfo("narrow", "", "");
    // The number moves but the tolerance belongs to the receiving setting: 4.0 arrives while 1e-9
    // stays and 0.5 is ignored.
    EXPECT_TRUE(narrow->CopyValueFrom(wide, nullptr));
    EXPECT_EQ(narrow->GetId(), "narrow");  // the value only
    EXPECT_DOUBLE_EQ(narrow->GetValue(TimeKey(0.0)).value, 4.0);
    EXPECT_DOUBLE_EQ(narrow->GetValue(TimeKey(0.0)).tolerance, 1e-9);
    EXPECT_TRUE(narrow->CopyFrom(wide));
    EXPECT_EQ(narrow->GetId(), "s");
}

TEST(EffectSetting, SetValueFromSettingAt) {
    auto source = Make<int>(0);
    source->SetValue(TimeKey(0.0), 3);
    auto target = Make<int>(9);
    target->SetValue(TimeKey(0.0), 4);
    // The target is first reset to its default and then given the source's value at that time, so
    // the earlier 4 plays no part in the result.
    EXPECT_TRUE(target->SetValueFromSettingAt(source, TimeKey(2.0)));
    EXPECT_EQ(target->GetValue(TimeKey(0.0)), 3);

    auto other = Make<float>(1.0f);
    // The type is checked before the reset; otherwise the target would now hold its default of 9
    // and not 3.
    EXPECT_FALSE(target->SetValueFromSettingAt(other, TimeKey(2.0)));
    EXPECT_EQ(target->GetValue(TimeKey(0.0)), 3);

    // With itself as the source, the 3 is lost to the reset before it can be read, and the value
    // read back is the default 9.
    EXPECT_TRUE(target->SetValueFromSettingAt(target, TimeKey(2.0)));  // reset comes before the read
    EXPECT_EQ(target->GetValue(TimeKey(0.0)), 9);
}

// A constant setting answers keyframe queries with empty lists, zero, null or false, so callers
// can ask without knowing which kind of setting they hold.
TEST(EffectSetting, ConstantLevelHasNoKeyframes) {
    auto setting = Make<int>(4);
    EXPECT_FALSE(setting->IsDynamic());
    EXPECT_FALSE(setting->HasKeyframes());
    EXPECT_FALSE(setting->IsKeyframe(TimeKey(0.0)));
    EXPECT_TRUE(setting->GetKeyframeTimes().empty());
    EXPECT_TRUE(setting->GetSupportedInterpolations().empty());
    EXPECT_EQ(setting->GetInterpolationAt(TimeKey(1.0)), 0);
    EXPECT_FALSE(setting->IsCurve());
    EXPECT_EQ(setting->GetCurve(), nullptr);
    // The result is -1 even though 4 is the current value, because the search is for a keyframe
    // and there is none.
    EXPECT_DOUBLE_EQ(setting->FindKeyTimeOfValue(4, 0, 0).value, -1.0);
    EXPECT_FALSE(setting->AddKeyframe(TimeKey(1.0)));
    // Refused without side effects: the constant is not treated as a key value, so it remains 4
    // and does not become 5.
    EXPECT_FALSE(setting->OffsetKeyValues(1));
    EXPECT_EQ(setting->GetValue(TimeKey(0.0)), 4);
    setting->ReleaseObject(nullptr);
}

}  // namespace
