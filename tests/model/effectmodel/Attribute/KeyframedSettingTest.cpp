/*
 * Checks settings with keyframes at two levels: SimpleDynamicSetting, which holds a keyframe's
 * value until the next one, and LinearDynamicSetting, which blends between them by the earlier
 * keyframe's interpolation code. The tests cover JSON reading and writing, evaluation, editing,
 * moving, searching, and copying. Many of them depend on one order of calls: SetValue on a setting
 * without keyframes changes its constant, the first AddKeyframe turns that constant into a
 * keyframe, and later SetValue calls write keyframes. Where a failed operation must change
 * nothing, the JSON text before and after is compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/effectmodel/Attribute/TitleColor.h"
#include "tests/model/effectmodel/Attribute/TestDoubles.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

// The id "opacity" and the default duration of 10 are repeated in kBase and in the expected
// refusals, so they have to change together. A null bound leaves that side unlimited.
template <typename Setting>
std::shared_ptr<Setting> MakeSetting(typename Setting::ValueType value, double duration = 10.0,
                                     std::shared_ptr<typename Setting::ValueType> min = nullptr,
                                     std::shared_ptr<typename Setting::ValueType> max = nullptr) {
    auto setting = std::make_shared<Setting>(0, TimeKey(duration), value, min, max, nullptr, nullptr);
    setting->SetInfo("opacity", "", "");
    return setting;
}

using LinearInt = LinearDynamicSetting<int>;
using SimpleInt = SimpleDynamicSetting<int>;

// Keyframes 0 at 0 (linear) and 100 at 2.5 (held), duration 10.
std::shared_ptr<LinearInt> RampSetting() {
    auto setting = MakeSetting<LinearInt>(0);
    setting->SetValue(TimeKey(0.0), 0);
    setting->AddKeyframe(TimeKey(0.0));
    // Must come after AddKeyframe: before it, this call would change the constant to 100, and no
    // second keyframe would exist. As it stands the constant remains 0, which is what the JSON
    // test expects.
    setting->SetValue(TimeKey(2.5), 100);
    setting->SetKeyframeInterpolation(TimeKey(2.5), 0);
    return setting;
}

std::string ToJson(EffectSettingBase& setting) {
    rapidjson::Document document;
    return JsonToString(setting.Serialize(document));
}

rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document document;
    EXPECT_TRUE(ParseJson(text.c_str(), document)) << text;
    return document;
}

// Returns the refusing function and its message, or "<accepted>" when reading went through. An
// exception of another type is not caught and fails the test.
std::string Refusal(EffectSettingBase& setting, const std::string& json) {
    rapidjson::Document document = Parse(json);
    try {
        setting.Unserialize(document);
    } catch (const SerializationException& e) {
        return e.Function() + "|" + e.Message();
    }
    return "<accepted>";
}

// Gives the exact times in ascending order, not the truncated keys.
std::vector<double> Times(EffectSettingBase& setting) {
    std::vector<double> times;
    for (const TimeKey& time : setting.GetKeyframeTimes()) times.push_back(time.value);
    return times;
}

// The base part as written for a setting from MakeSetting. Name and describe show the id, because
// SetInfo was given empty strings beside it.
const char* const kBase =
    R"({"id":"opacity","name":"opacity","describe":"opacity","uniformName":"","visible":true,)"
    R"("effectEnableSetting":false,"mAffectDataOrgnization":false,"mAffectTimelineBlock":false,)"
    R"("mAffectGLCtrlGraph":false,"duration":10.0,"validStart":0.0,"validEnd":10.0})";

TEST(KeyframedSetting, LinearRampValuesAndJsonForm) {
    auto setting = RampSetting();
    struct Case {
        double time;
        int value;
    };
    // Between the keyframes the value follows time / 2.5, so 2.0 gives 80. Before the first
    // keyframe and after the last the nearest one's value holds, also at 20, which is past the
    // duration.
    const Case cases[] = {{-1.0, 0}, {0.0, 0}, {1.25, 50}, {2.0, 80}, {2.5, 100}, {9.0, 100}, {20.0, 100}};
    for (const Case& c : cases) EXPECT_EQ(setting->GetValue(TimeKey(c.time)), c.value) << c.time;

    const std::string expected = std::string(R"({"EffectSetting":{"EffectSettingBase":)") + kBase +
                                 R"(,"constantValue":0},"values":[{"time":0.0,"intp":240,"value":0},)"
                                 R"({"time":2.5,"intp":0,"value":100}]})";
    EXPECT_EQ(ToJson(*setting), expected);

    // Starts from 7 so that a constant that was not taken from the JSON would show in the text
    // written back.
    auto read = MakeSetting<LinearInt>(7);
    rapidjson::Document document = Parse(expected);
    read->Unserialize(document);
    EXPECT_EQ(ToJson(*read), expected);
    EXPECT_EQ(read->GetValue(TimeKey(1.25)), 50);

    // Without keyframes only the constant part is written.
    setting->ClearKeyframes();
    EXPECT_EQ(ToJson(*setting),
              std::string(R"({"EffectSetting":{"EffectSettingBase":)") + kBase + R"(,"constantValue":0}})");
}

TEST(KeyframedSetting, ReaderRefusesMalformedJsonWithTheSettingId) {
    // A valid constant part whose value 3 differs from the ramp's 0. When the refusal concerns
    // "values", a constant that had already been applied would show in the comparison below.
    const std::string constant = std::string(R"({"EffectSettingBase":)") + kBase + R"(,"constantValue":3})";
    struct Case {
        std::string json;
        std::string refusal;
    };
    const Case cases[] = {
        {"[]", "SimpleDynamicSetting<int>::Unserialize|value is not object, id: opacity"},
        {R"({"values":[]})", "SimpleDynamicSetting<int>::Unserialize|value lost key information id: opacity"},
        {R"({"EffectSetting":5})", "EffectSetting<int>::Unserialize|value is not object, id: opacity"},
        {R"({"EffectSetting":{"constantValue":3}})",
         "EffectSetting<int>::Unserialize|value lost key information"},
        {R"({"EffectSetting":)" + constant + R"(,"values":{}})",
         "SimpleDynamicSetting<int>::Unserialize|points is not array"},
        {R"({"EffectSetting":)" + constant + R"(,"values":[{"time":1,"value":2},3]})",
         "SimpleDynamicSetting<int>::Unserialize|value is not obj"},
        {R"({"EffectSetting":)" + constant + R"(,"values":[{"time":"1","value":2}]})",
         "SimpleDynamicSetting<int>::Unserialize|member \"time\" is not a number"},
        {R"({"EffectSetting":)" + constant + R"(,"values":[{"time":1,"intp":1.5,"value":2}]})",
         "SimpleDynamicSetting<int>::Unserialize|member \"intp\" is not an integer"},
    };
    for (const Case& c : cases) {
        auto setting = RampSetting();
        // The whole state is taken as text, so a changed constant, an added keyframe and a lost
        // one are all noticed.
        const std::string before = ToJson(*setting);
        EXPECT_EQ(Refusal(*setting, c.json), c.refusal) << c.json;
        EXPECT_EQ(ToJson(*setting), before) << "a refused object changed the setting: " << c.json;
    }
    // The type's spelling is part of the message: "struct Angle" with the keyword, where int
    // stands alone.
    auto angle = MakeSetting<SimpleDynamicSetting<Angle>>(Angle(0.0f));
    EXPECT_EQ(Refusal(*angle, "1"),
              "SimpleDynamicSetting<struct Angle>::Unserialize|value is not object, id: opacity");
}

// Keyframe values from a project or a preset are read into the bounds, like the constant value.
TEST(KeyframedSetting, KeyframeValuesFromFilesAreClampedIntoTheBounds) {
    std::string json = R"({"EffectSetting":{"EffectSettingBase":)";
    json += kBase;
    json += R"(,"constantValue":-7},"values":[{"time":1.0,"intp":240,"value":-10},)";
    json += R"({"time":3.0,"intp":240,"value":500}]})";
    const auto bounded = [] {
        return MakeSetting<LinearInt>(0, 10.0, std::make_shared<int>(0), std::make_shared<int>(100));
    };
    auto setting = bounded();
    rapidjson::Document document = Parse(json);
    ASSERT_TRUE(setting->Unserialize(document));
    EXPECT_EQ(setting->GetValue(TimeKey(1.0)), 0);
    // Halfway between the clamped ends 0 and 100. The values as written in the file, -10 and 500,
    // would blend to 245 instead.
    EXPECT_EQ(setting->GetValue(TimeKey(2.0)), 50);
    EXPECT_EQ(setting->GetValue(TimeKey(3.0)), 100);
    setting->ClearKeyframes();
    EXPECT_EQ(setting->GetValue(TimeKey(0.0)), 0);  // the constant part too

    // The same keyframes as an animated preset.
    auto preset = bounded();
    rapidjson::Document animated = Parse(
        R"({"fixed_duration":2,"values":[{"time":0.0,"intp":240,"value":-10},{"time":2.0,"intp":240,"value":500}]})");
    preset->PresetUnserialize(animated, TimeKey(0.0), TimeKey(2.0));
    EXPECT_EQ(preset->GetValue(TimeKey(0.0)), 0);
    EXPECT_EQ(preset->GetValue(TimeKey(2.0)), 100);

    // Keyframes copied from a setting without bounds.
    auto open = MakeSetting<LinearInt>(0);
    // Without bounds this setting keeps -10 and 500 as read, so the clamping seen in the copy
    // comes from the target's own bounds.
    ASSERT_TRUE(open->Unserialize(document));
    auto copy = bounded();
    ASSERT_TRUE(copy->CopyFrom(open));
    EXPECT_EQ(copy->GetValue(TimeKey(1.0)), 0);
    EXPECT_EQ(copy->GetValue(TimeKey(3.0)), 100);
}

TEST(KeyframedSetting, ReaderAddsToHeldKeyframesAndFillsMissingMembers) {
    auto setting = MakeSetting<SimpleInt>(0);
    setting->SetValue(TimeKey(0.0), 4);
    setting->AddKeyframe(TimeKey(1.0));
    const std::string json = std::string(R"({"EffectSetting":{"EffectSettingBase":)") + kBase +
                             R"(,"constantValue":3},"values":[{"time":1.0004,"intp":0,"value":8},)"
                             R"({"time":2,"intp":240,"value":5},{"time":2.0006,"value":6},{"value":9}]})";
    rapidjson::Document document = Parse(json);
    setting->Unserialize(document);
    // 1.0004 falls on the held keyframe's key and is dropped; 2.0006 on the key of 2 (first stays);
    // the item without a time lands at 0 with code 0.
    EXPECT_EQ(Times(*setting), (std::vector<double>{0.0, 1.0, 2.0}));
    // The 4 of the held keyframe; the dropped item would have given 8.
    EXPECT_EQ(setting->GetValue(TimeKey(1.5)), 4);
    EXPECT_EQ(setting->GetValue(TimeKey(2.0)), 5);
    EXPECT_EQ(setting->GetValue(TimeKey(0.0)), 9);
    EXPECT_EQ(setting->GetInterpolationAt(TimeKey(0.0)), 0);
    // The item at 2.0006 has no code and would have brought 0, so 240 shows that the first record
    // stayed whole.
    EXPECT_EQ(setting->GetInterpolationAt(TimeKey(2.0)), 240);

    // Reading an object without "values" keeps the keyframes.
    setting->Unserialize(
        Parse(std::string(R"({"EffectSetting":{"EffectSettingBase":)") + kBase + R"(,"constantValue":1}})"));
    EXPECT_EQ(setting->GetKeyframeTimes().size(), 3u);
}

// A ValueKey ramp 0 -> 1 over [0, 2] reads Ease(fraction, code) rounded to single precision.
TEST(KeyframedSetting, EveryInterpolationCodeShapesTheSpan) {
    // The expected value comes from Ease itself, so this checks which fraction and code reach it,
    // not the shape of the curves. Time 0.3 in the span of 2 must arrive as fraction 0.15.
    for (int code = 240; code <= 271; ++code) {
        auto setting = MakeSetting<LinearDynamicSetting<ValueKey>>(ValueKey(0.0));
        setting->AddKeyframe(TimeKey(0.0));
        setting->SetValue(TimeKey(2.0), ValueKey(1.0));
        // The code is set on the earlier keyframe because that one governs the span up to the
        // next.
        setting->SetKeyframeInterpolation(TimeKey(0.0), code);
        for (double time : {0.3, 1.0, 1.7}) {
            const double expected = Ease(ValueKey(time / 2.0), code).ToFloat();
            EXPECT_DOUBLE_EQ(setting->GetValue(TimeKey(time)).value, expected) << code << " at " << time;
            EXPECT_EQ(setting->GetKeyframeData(TimeKey(time)).intp, code);
        }
    }
    // Hold keeps the earlier value right up to the later keyframe's key.
    auto held = MakeSetting<LinearInt>(0);
    held->AddKeyframe(TimeKey(1.0));
    held->SetValue(TimeKey(2.0), 10);
    held->SetKeyframeInterpolation(TimeKey(1.0), 0);
    // 1.999 has key 1999, the last one before the later keyframe's 2000.
    EXPECT_EQ(held->GetValue(TimeKey(1.999)), 0);
    EXPECT_EQ(held->GetValue(TimeKey(2.0)), 10);
}

TEST(KeyframedSetting, IntegerBlendTruncatesTowardZero) {
    struct Case {
        int from;
        int to;
        int expected;
    };
    // All are read at 1.55, a fraction of 0.55. 0 to 10 gives 5.5 and so 5, 10 to 0 gives 4.5 and
    // so 4, and -10 to 0 gives -4.5 and so -4, where rounding down would give -5.
    const Case cases[] = {{0, 10, 5}, {10, 0, 4}, {-10, 0, -4}};
    for (const Case& c : cases) {
        auto setting = MakeSetting<LinearInt>(c.from);
        setting->AddKeyframe(TimeKey(1.0));
        setting->SetValue(TimeKey(2.0), c.to);
        EXPECT_EQ(setting->GetValue(TimeKey(1.55)), c.expected) << c.from << " to " << c.to;
        EXPECT_EQ(setting->GetValue(TimeKey(0.5)), c.from);
        EXPECT_EQ(setting->GetValue(TimeKey(3.0)), c.to);
    }
}

TEST(KeyframedSetting, AnglesTurnTheLongWayWithoutWrapping) {
    // The blend is plain arithmetic on degrees: from 350 to 10 it falls by 340, so halfway is 350
    // - 170 = 180 and a quarter is 350 - 85 = 265. The short way would pass through 360 instead.
    auto setting = MakeSetting<LinearDynamicSetting<Angle>>(Angle(350.0f));
    setting->AddKeyframe(TimeKey(0.0));
    setting->SetValue(TimeKey(2.0), Angle(10.0f));
    EXPECT_FLOAT_EQ(setting->GetValue(TimeKey(1.0)).degrees, 180.0f);
    EXPECT_FLOAT_EQ(setting->GetValue(TimeKey(0.5)).degrees, 265.0f);
    // Unbounded angles keep multi-turn spins: 0 to 720 passes 360 half way.
    auto spin = MakeSetting<LinearDynamicSetting<Angle>>(Angle(0.0f));
    spin->AddKeyframe(TimeKey(0.0));
    spin->SetValue(TimeKey(2.0), Angle(720.0f));
    EXPECT_FLOAT_EQ(spin->GetValue(TimeKey(1.0)).degrees, 360.0f);
}

TEST(KeyframedSetting, PairsBlendPerCoordinate) {
    auto setting = MakeSetting<LinearDynamicSetting<PairF>>(PairF(0.0, 0.0));
    setting->AddKeyframe(TimeKey(1.0));
    setting->SetValue(TimeKey(3.0), PairF(1.0, 2.0));
    PairF half = setting->GetValue(TimeKey(2.0));
    EXPECT_DOUBLE_EQ(half.x.value, 0.5);
    EXPECT_DOUBLE_EQ(half.y.value, 1.0);
    // Under code 241 the pair has covered about 0.29 of its span at half time, where the linear
    // code gives 0.5. The easing changes the fraction before the coordinates are blended.
    setting->SetKeyframeInterpolation(TimeKey(1.0), 241);
    EXPECT_NEAR(setting->GetValue(TimeKey(2.0)).x.value, 0.2929, 1e-4);
}

TEST(KeyframedSetting, HeldAndInterpolatedRecords) {
    // The simple level holds whatever the code; records are exact copies, frozen included.
    auto simple = MakeSetting<SimpleInt>(0);
    simple->AddKeyframe(TimeKey(1.0));
    simple->SetValue(TimeKey(3.0), 100);
    simple->SetKeyframeInterpolation(TimeKey(1.0), 240);
    EXPECT_EQ(simple->GetInterpolationAt(TimeKey(2.0)), 240);
    EXPECT_EQ(simple->GetValue(TimeKey(2.0)), 0);
    EXPECT_EQ(simple->GetValue(TimeKey(0.0)), 0);
    EXPECT_EQ(simple->GetValue(TimeKey(3.0)), 100);

    auto linear = MakeSetting<LinearInt>(5);
    // With no keyframes the record is made up from the constant and the level's default code: 240
    // for the linear level, 0 for the simple one.
    auto empty = linear->GetKeyframeData(TimeKey(4.0));
    EXPECT_EQ(empty.intp, 240);
    EXPECT_EQ(empty.value, 5);
    EXPECT_EQ(MakeSetting<SimpleInt>(5)->GetKeyframeData(TimeKey(4.0)).intp, 0);
    EXPECT_EQ(linear->GetInterpolationAt(TimeKey(4.0)), 240);
    // The search looks at keyframes, not at the constant: the constant is 5, yet the result is -1,
    // which means nothing was found.
    EXPECT_EQ(linear->FindKeyTimeOfValue(5, 0, 0).value, -1.0);
}

TEST(KeyframedSetting, TimesAreClampedToTheValidRangeForReading) {
    auto setting = MakeSetting<SimpleInt>(1, 2.0);
    setting->AddKeyframe(TimeKey(1.0));
    setting->SetValue(TimeKey(5.0), 2);  // clamped to 2, the valid end
    EXPECT_EQ(Times(*setting), (std::vector<double>{1.0, 2.0}));
    // Reading past the valid end uses the end itself, where the keyframe with value 2 sits.
    EXPECT_EQ(setting->GetValue(TimeKey(3.0)), 2);
}

TEST(KeyframedSetting, ATimeJustBeforeItsKeyframeExtrapolates) {
    auto setting = MakeSetting<LinearDynamicSetting<ValueKey>>(ValueKey(10.0));
    // 1.0008 and 1.0002 share key 1000, so the lookup by key treats this keyframe as already
    // reached. The fraction uses exact times and comes out at -0.0006, which gives 10 - 0.006 =
    // 9.994, just below the first value.
    setting->AddKeyframe(TimeKey(1.0008));
    setting->SetValue(TimeKey(2.0008), ValueKey(20.0));
    EXPECT_LT(setting->GetValue(TimeKey(1.0002)).value, 10.0);
    // Keyframes in neighbouring microseconds are both kept and blended by their exact times.
    auto close = MakeSetting<LinearDynamicSetting<ValueKey>>(ValueKey(0.0));
    close->AddKeyframe(TimeKey(1.0009));
    close->SetValue(TimeKey(1.0111), ValueKey(1.0));
    EXPECT_EQ(close->GetKeyframeTimes().size(), 2u);
    // 1.006 is the exact middle of 1.0009 and 1.0111. Blending by the keys 1000, 1006 and 1011
    // would give 6/11, about 0.545, and miss the tolerance.
    EXPECT_NEAR(close->GetValue(TimeKey(1.006)).value, 0.5, 1e-6);
}

TEST(KeyframedSetting, SettingValues) {
    auto setting = MakeSetting<LinearInt>(0, 10.0, nullptr, std::make_shared<int>(50));
    // The result says whether the stored constant changed, and 0 was already there.
    EXPECT_FALSE(setting->SetValue(TimeKey(1.0), 0));
    EXPECT_TRUE(setting->SetValue(TimeKey(1.0), 80));  // constant: clamped, no keyframe
    EXPECT_FALSE(setting->HasKeyframes());
    EXPECT_EQ(setting->GetValue(TimeKey(0.0)), 50);
    EXPECT_FALSE(setting->SetValue(TimeKey(1.0), 60));  // 50 again: nothing changes

    setting->AddKeyframe(TimeKey(2.0));
    EXPECT_EQ(setting->GetKeyframeData(TimeKey(2.0)).value, 50);
    // A new keyframe counts as a change even though its clamped value equals the 50 around it.
    EXPECT_TRUE(setting->SetValue(TimeKey(4.0), 90));  // keyframed: clamped
    EXPECT_EQ(setting->GetValue(TimeKey(4.0)), 50);
    EXPECT_EQ(setting->GetInterpolationAt(TimeKey(4.0)), 240);
    // On an existing keyframe the call reports true even for the value already held, unlike the
    // constant case above.
    EXPECT_TRUE(setting->SetValue(TimeKey(4.0), 50));
    EXPECT_TRUE(setting->SetValue(TimeKey(1.0), 10));  // before the first keyframe: default code
    EXPECT_EQ(setting->GetInterpolationAt(TimeKey(1.0)), 240);
    EXPECT_EQ(Times(*setting), (std::vector<double>{1.0, 2.0, 4.0}));
    // Times before the first keyframe read that keyframe, now the 10 at time 1, and no longer the
    // constant 50.
    EXPECT_EQ(setting->GetValue(TimeKey(0.0)), 10);

    // Adding a keyframe between two takes the interpolated value; twice gives one keyframe.
    EXPECT_TRUE(setting->AddKeyframe(TimeKey(3.0)));
    // 3.0004 falls on key 3000, which is taken. The call still reports true, and the exact time
    // stays 3.0.
    EXPECT_TRUE(setting->AddKeyframe(TimeKey(3.0004)));
    EXPECT_EQ(Times(*setting), (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
    EXPECT_EQ(setting->GetKeyframeData(TimeKey(3.0)).value, 50);
}

TEST(KeyframedSetting, MovingKeyframes) {
    auto setting = MakeSetting<SimpleInt>(0);
    // In the first pass SetValue sets the constant and AddKeyframe makes it a keyframe. In the
    // later passes SetValue already creates the keyframe, and AddKeyframe finds its key taken.
    for (double time : {1.0, 2.0, 3.0})
        setting->SetValue(TimeKey(time), static_cast<int>(time)), setting->AddKeyframe(TimeKey(time));
    ASSERT_EQ(Times(*setting), (std::vector<double>{1.0, 2.0, 3.0}));

    // There is no keyframe at 5 to move.
    EXPECT_FALSE(setting->MoveKeyframe(TimeKey(5.0), TimeKey(6.0)));
    // Later onto a taken key: one microsecond before the occupant.
    EXPECT_TRUE(setting->MoveKeyframe(TimeKey(1.0), TimeKey(2.0)));
    EXPECT_EQ(Times(*setting), (std::vector<double>{1.999, 2.0, 3.0}));
    // Stepping on past further taken keys.
    setting->MoveKeyframe(TimeKey(1.999), TimeKey(1.0));
    // Takes key 1999 again, so the next move finds both 2000 and 1999 occupied and ends at 1998.
    setting->AddKeyframe(TimeKey(1.999));
    EXPECT_TRUE(setting->MoveKeyframe(TimeKey(1.0), TimeKey(2.0)));
    EXPECT_NEAR(Times(*setting)[0], 1.998, 1e-12);
    // Earlier onto a taken key: one microsecond after it.
    EXPECT_TRUE(setting->MoveKeyframe(TimeKey(3.0), TimeKey(2.0)));
    // The fourth time is the moved one, at key 2001. A keyframe thus stops on the side it came
    // from, before the occupant when moving later and after it when moving earlier, so it does not
    // jump over the occupant.
    EXPECT_NEAR(Times(*setting)[3], 2.001, 1e-12);
    EXPECT_EQ(setting->GetKeyframeTimes().size(), 4u);
}

TEST(KeyframedSetting, AMoveThatFindsNoFreeKeyKeepsTheKeyframe) {
    auto setting = MakeSetting<SimpleInt>(0);
    setting->SetValue(TimeKey(0.0), 7);
    setting->AddKeyframe(TimeKey(1.0004));
    setting->SetValue(TimeKey(0.0), 8);  // keyframed now: writes the keyframe at 0
    // Takes key 1001, right next to the key 1000 of the keyframe at 1.0004. A target of 1.0012
    // also falls on 1001, and one step back from there is the moved keyframe's own key, so no free
    // place lies between.
    setting->SetValue(TimeKey(1.001), 9);
    const std::string before = ToJson(*setting);
    // The target lies within the tolerance of the old time but its key holds another keyframe.
    EXPECT_FALSE(setting->MoveKeyframe(TimeKey(1.0004), TimeKey(1.0012)));
    EXPECT_EQ(ToJson(*setting), before);
}

TEST(KeyframedSetting, RemovingClearingResetting) {
    auto setting = MakeSetting<LinearInt>(3);
    // On an untouched setting clearing and resetting both report false, since there is nothing to
    // change.
    EXPECT_FALSE(setting->ClearKeyframes());
    EXPECT_FALSE(setting->ResetToDefault());
    EXPECT_TRUE(setting->IsDefault());
    setting->AddKeyframe(TimeKey(1.0));
    setting->SetValue(TimeKey(2.0), 9);
    // Keyframes alone make a setting differ from its default, although the constant is still 3.
    EXPECT_FALSE(setting->IsDefault());
    // Keyframes are matched by key, and 1.0004 falls on 1000 like 1.0.
    EXPECT_TRUE(setting->IsKeyframe(TimeKey(1.0004)));
    EXPECT_FALSE(setting->IsKeyframe(TimeKey(1.5)));
    // The keyframe already has the linear level's default code 240, so nothing changes.
    EXPECT_FALSE(setting->SetKeyframeInterpolation(TimeKey(1.0), 240));
    EXPECT_TRUE(setting->SetKeyframeInterpolation(TimeKey(1.0), 999));
    // Between keyframes the code of the earlier one is reported, and a code outside the supported
    // list is stored as given.
    EXPECT_EQ(setting->GetInterpolationAt(TimeKey(1.5)), 999);
    // Halfway between 3 and 9.
    EXPECT_EQ(setting->GetValue(TimeKey(1.5)), 6);  // an unknown code blends linearly
    EXPECT_FALSE(setting->RemoveKeyframe(TimeKey(1.5)));
    EXPECT_TRUE(setting->RemoveKeyframe(TimeKey(2.0)));
    EXPECT_EQ(setting->FindKeyTimeOfValue(3, 0, 0).value, 1.0);
    EXPECT_TRUE(setting->ClearKeyframes());
    // The value 9 went into a keyframe at 2, so the constant never left 3.
    EXPECT_EQ(setting->GetValue(TimeKey(1.0)), 3);  // back to the constant it held
    setting->AddKeyframe(TimeKey(1.0));
    EXPECT_TRUE(setting->ResetToDefault());  // value already the default, keyframes dropped
    EXPECT_FALSE(setting->HasKeyframes());
}

TEST(KeyframedSetting, FindingTheTimeOfAValue) {
    auto setting = MakeSetting<LinearDynamicSetting<ValueKey>>(ValueKey(1.0));
    setting->AddKeyframe(TimeKey(4.0));
    // Lies before the first keyframe in time although it is added second, and differs from 1.0 by
    // less than the comparison notices.
    setting->SetValue(TimeKey(2.0), ValueKey(1.0 + 1e-12));
    setting->SetValue(TimeKey(6.0), ValueKey(2.0));
    // The earliest match wins: time 2, not 4, although the keyframe at 4 holds exactly 1.0.
    EXPECT_DOUBLE_EQ(setting->FindKeyTimeOfValue(ValueKey(1.0), ValueKey(0.0), 0).value, 2.0);
    EXPECT_DOUBLE_EQ(setting->FindKeyTimeOfValue(ValueKey(5.0), ValueKey(0.0), 0).value, -1.0);
}

TEST(KeyframedSetting, SupportedCodes) {
    EXPECT_EQ(MakeSetting<SimpleInt>(0)->GetSupportedInterpolations(), std::vector<int>{0});
    const auto& all = MakeSetting<LinearInt>(0)->GetSupportedInterpolations();
    // Code 0 for holding, followed by the 31 codes from 240 to 270.
    ASSERT_EQ(all.size(), 32u);
    EXPECT_EQ(all[0], 0);
    EXPECT_EQ(all[1], 240);
    EXPECT_EQ(all[31], 270);
    EXPECT_TRUE(MakeSetting<SimpleInt>(0)->IsDynamic());
    EXPECT_EQ(MakeSetting<SimpleInt>(0)->GetValueType(), 2);
}

TEST(KeyframedSetting, OffsettingKeyframeValues) {
    auto setting = MakeSetting<LinearInt>(10, 10.0, nullptr, std::make_shared<int>(22));
    // Without keyframes the offset is refused, and the constant is left as it was.
    EXPECT_FALSE(setting->OffsetKeyValues(5));
    EXPECT_EQ(setting->GetValue(TimeKey(0.0)), 10);
    setting->AddKeyframe(TimeKey(1.0));
    setting->SetValue(TimeKey(2.0), 20);
    EXPECT_TRUE(setting->OffsetKeyValues(5));
    EXPECT_EQ(setting->GetValue(TimeKey(1.0)), 15);
    // 20 + 5 = 25 is clamped to the upper bound of 22, while the keyframe at 1 moves the full 5.
    EXPECT_EQ(setting->GetValue(TimeKey(2.0)), 22);

    // The simple level does not support offsets: the call reports false and the keyframe keeps its
    // 10.
    auto simple = MakeSetting<SimpleInt>(10);
    simple->AddKeyframe(TimeKey(1.0));
    EXPECT_FALSE(simple->OffsetKeyValues(5));
    EXPECT_EQ(simple->GetValue(TimeKey(1.0)), 10);

    // One below the largest int, so adding 5 in plain int arithmetic would overflow. The result
    // must stop at the maximum instead.
    auto saturating = MakeSetting<LinearInt>(std::numeric_limits<int>::max() - 1);
    saturating->AddKeyframe(TimeKey(1.0));
    saturating->OffsetKeyValues(5);
    EXPECT_EQ(saturating->GetValue(TimeKey(1.0)), std::numeric_limits<int>::max());
}

TEST(KeyframedSetting, ClonesAndCopies) {
    // Held for the whole test because Clone and GetOwner deal in raw pointers to it.
    auto effect = std::make_shared<testdoubles::FakeEffect>();
    auto source = MakeSetting<LinearInt>(0, 10.0, std::make_shared<int>(0), std::make_shared<int>(100));
    source->AddKeyframe(TimeKey(1.0));
    source->SetValue(TimeKey(2.0), 50);
    source->SetValue(TimeKey(3.0), 70);
    source->SetKeyframeInterpolation(TimeKey(2.0), 244);

    // The cast checks that the clone is again a linear setting and not a simpler level.
    auto clone = std::dynamic_pointer_cast<LinearInt>(source->Clone(effect.get()));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetOwner(), effect.get());
    EXPECT_EQ(ToJson(*clone), ToJson(*source));
    // Changes the clone's keyframe; the source must still read 50, so the records are not shared.
    clone->SetValue(TimeKey(2.0), 1);
    EXPECT_EQ(source->GetValue(TimeKey(2.0)), 50);
    EXPECT_EQ(clone->ClampValue(500), 100);  // shared bounds

    auto simpleSource = MakeSetting<SimpleInt>(4);
    simpleSource->AddKeyframe(TimeKey(5.0));
    auto target = MakeSetting<LinearInt>(0);
    EXPECT_FALSE(target->CopyFrom(simpleSource));  // everything copied, but the source holds values
    // The keyframe arrives despite the false result: false tells the caller that the source was of
    // a lower level, not that nothing was copied.
    EXPECT_EQ(Times(*target), std::vector<double>{5.0});

    // A source without a keyframe level passes on its base part, such as the duration of 3, but
    // leaves the target's keyframes alone, even the one at 5 that lies beyond that duration.
    auto constant = std::make_shared<EffectSetting<int>>(0, TimeKey(3.0), 9);
    EXPECT_FALSE(target->CopyFrom(constant));
    EXPECT_EQ(Times(*target), std::vector<double>{5.0});  // keyframes kept
    EXPECT_DOUBLE_EQ(target->GetDuration().value, 3.0);
    EXPECT_TRUE(target->CopyFrom(source));
    // A source of the same level replaces the keyframes, so the one at 5 is gone.
    EXPECT_EQ(Times(*target), (std::vector<double>{1.0, 2.0, 3.0}));

    // Lives on the stack with no shared_ptr owning it, so obtaining a shared pointer to itself
    // inside Clone throws.
    SimpleDynamicSetting<int> plain(0, TimeKey(1.0), 0);
    EXPECT_THROW(plain.Clone(nullptr), std::bad_weak_ptr);
}

TEST(KeyframedSetting, OtherValueTypesKeepKeyframes) {
    auto flag = MakeSetting<SimpleDynamicSetting<bool>>(false);
    flag->AddKeyframe(TimeKey(0.0));
    flag->SetValue(TimeKey(2.0), true);
    // A bool cannot be blended: it holds false up to the keyframe at 2, then reads true.
    EXPECT_FALSE(flag->GetValue(TimeKey(1.9)));
    EXPECT_TRUE(flag->GetValue(TimeKey(2.1)));

    auto fill = MakeSetting<SimpleDynamicSetting<TitleColor>>(TitleColor());
    TitleColor red;
    red.color = 0xFFFF0000u;
    fill->AddKeyframe(TimeKey(0.0));
    fill->SetValue(TimeKey(1.0), red);
    auto copy = MakeSetting<SimpleDynamicSetting<TitleColor>>(TitleColor());
    // Sends the keyframes through JSON text and back. The colour has its top bit set and does not
    // fit a signed 32-bit int, so an equal result shows that the full unsigned value survives.
    copy->Unserialize(Parse(ToJson(*fill)));
    // Time 1.5 is past the last keyframe, whose colour holds.
    EXPECT_EQ(copy->GetValue(TimeKey(1.5)).color, 0xFFFF0000u);
}

}  // namespace
