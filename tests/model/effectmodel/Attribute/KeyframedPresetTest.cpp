/*
 * Checks how a keyframed int setting is written as preset JSON and how such JSON is laid onto a
 * time window of a setting. PresetSerialize cuts a window out of a setting and may correct the
 * range it was given. PresetUnserialize checks the JSON, stretches the preset's times over the
 * target window and replaces the keyframes inside it. The helpers build settings from time and
 * value pairs and turn results and refusals into strings or vectors that can be compared. The last
 * test runs the same path through AttributePreset, where a refusal comes back as false.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/AttributePreset.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using LinearInt = LinearDynamicSetting<int>;

// Builds a setting whose keyframes are the given pairs. While there are no keyframes SetValue
// changes the constant, and AddKeyframe then takes that constant as its value. After that SetValue
// itself creates keyframes, so the constant stays at the first pair's value. An empty list gives a
// plain constant 0.
std::shared_ptr<LinearInt> Keyed(const std::vector<std::pair<double, int>>& keys, double duration = 20.0) {
    auto setting = std::make_shared<LinearInt>(0, TimeKey(duration), 0);
    setting->SetInfo("level", "", "");
    for (const auto& [time, value] : keys) {
        if (!setting->HasKeyframes()) {
            setting->SetValue(TimeKey(0.0), value);
            setting->AddKeyframe(TimeKey(time));
        } else {
            setting->SetValue(TimeKey(time), value);
        }
    }
    return setting;
}

std::vector<double> Times(EffectSettingBase& setting) {
    std::vector<double> times;
    for (const TimeKey& time : setting.GetKeyframeTimes()) times.push_back(time.value);
    return times;
}

// The range is passed by reference because writing can store corrected bounds in it, which the
// callers read afterwards.
std::string Written(EffectSettingBase& setting, PresetRange& range) {
    rapidjson::Document document;
    return JsonToString(setting.PresetSerialize(document, range));
}

// A parse failure is recorded with the text but does not stop the test.
rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document document;
    EXPECT_TRUE(ParseJson(text.c_str(), document)) << text;
    return document;
}

// Applies the preset; "" when it was taken, else "function|message" (or the error text).
std::string Apply(EffectSettingBase& setting, const std::string& json, double start, double end) {
    rapidjson::Document document = Parse(json);
    try {
        setting.PresetUnserialize(document, TimeKey(start), TimeKey(end));
    } catch (const SerializationException& e) {
        // The function name is kept so that a test can tell which level refused the preset.
        return e.Function() + "|" + e.Message();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

PresetRange Range(double start, bool keyframed, double end, double fixedDuration) {
    PresetRange range;
    range.start = start;
    range.keyframed = keyframed;
    range.end = end;
    range.fixedDuration = fixedDuration;
    return range;
}

// Just the proportions of the times matter when this is applied: 11 lies a quarter of the way from
// 10 to 14, so in a window from 2 to 6 it lands at 3. The duration of 8 counts when the caller
// gives no end.
const char* const kPreset =
    R"({"fixed_duration":8,"values":[{"time":10.0,"intp":240,"value":1},{"time":11.0,"intp":0,"value":2},)"
    R"({"time":14.0,"intp":240,"value":3}]})";

TEST(KeyframedPreset, WritingStaticAndAnimatedForms) {
    auto setting = Keyed({{0, 0}, {2, 20}, {4, 40}});
    // With `keyframed` false a single constant is written: 0, not the 10 that the ramp has at the
    // window's start.
    PresetRange fixed = Range(1, false, 3, 2.7);
    EXPECT_EQ(Written(*setting, fixed), R"({"constantValue":0})");

    // Neither edge of the window is a keyframe, so both are written with interpolated values: 10
    // at time 1, halfway from 0 to 20, and 30 at time 3, halfway from 20 to 40. The duration 2.7
    // is written as the whole number 2.
    PresetRange animated = Range(1, true, 3, 2.7);
    EXPECT_EQ(Written(*setting, animated),
              R"({"fixed_duration":2,"values":[{"time":1.0,"intp":240,"value":10},)"
              R"({"time":2.0,"intp":240,"value":20},{"time":3.0,"intp":240,"value":30}]})");
    EXPECT_EQ(Times(*setting), (std::vector<double>{0.0, 2.0, 4.0}));  // the setting is not changed

    // The start moves into the valid range; an end before it becomes the valid end.
    setting->ApplyCut(CutInfo{0.0, 0.0, TimeKey(1.0), TimeKey(11.0), true});
    // The cut from 1 to 11 leaves a valid range of 0 to 10, so -5 becomes 0 and the end of -1
    // becomes 10.
    PresetRange clamped = Range(-5, true, -1, 0.9);
    const std::string json = Written(*setting, clamped);
    EXPECT_DOUBLE_EQ(clamped.start.value, 0.0);
    EXPECT_DOUBLE_EQ(clamped.end.value, 10.0);
    // Compares the text up to the start of "values"; the duration 0.9 is cut to 0.
    EXPECT_EQ(json.substr(0, 24), R"({"fixed_duration":0,"val)");

    // A setting without keyframes writes the duration alone.
    auto constant = Keyed({});
    PresetRange plain = Range(0, true, 4, 4);
    EXPECT_EQ(Written(*constant, plain), R"({"fixed_duration":4})");
}

TEST(KeyframedPreset, AnimatedPresetsAreSpreadOverTheWindow) {
    struct Case {
        std::string json;
        double start, end;
        std::vector<double> times;
    };
    const std::string zero =
        R"({"fixed_duration":0,"values":[{"time":10.0,"value":1},{"time":11.0,"value":2},{"time":14.0,"value":3}]})";
    // A negative end means the window lasts as long as the preset's own duration: from 2 with
    // duration 8 it ends at 10, and the middle keyframe lands a quarter of the way in, at 4. A
    // lone keyframe has no span to stretch and lands on the start.
    const Case cases[] = {
        {kPreset, 2, 6, {2, 3, 6}},
        {kPreset, 2, -1, {2, 4, 10}},
        {zero, 2, -1, {0, 5, 20}},       // no duration: the whole valid range from its start
        {kPreset, -3, 1, {0, 0.25, 1}},  // the start moves into the valid range first
        {R"({"fixed_duration":3,"values":[{"time":7,"value":5}]})", 2, -1, {2}},
        // A whole number written with a fraction, as other writers and hand-edited files do.
        {R"({"fixed_duration":4.0,"values":[{"time":1,"value":1},{"time":3,"value":2}]})", 2, -1, {2, 6}},
        {R"({"fixed_duration":4e0,"values":[{"time":1,"value":1},{"time":3,"value":2}]})", 2, -1, {2, 6}},
    };
    for (const Case& c : cases) {
        auto setting = Keyed({});
        EXPECT_EQ(Apply(*setting, c.json, c.start, c.end), "") << c.json;
        EXPECT_EQ(Times(*setting), c.times) << c.json << " at " << c.start << ", " << c.end;
    }
    auto setting = Keyed({});
    Apply(*setting, kPreset, 2, 6);
    EXPECT_EQ(setting->GetValue(TimeKey(3.0)), 2);
    // The middle keyframe carries code 0, and it governs the span from 3 up to the next keyframe
    // at 6.
    EXPECT_EQ(setting->GetInterpolationAt(TimeKey(3.5)), 0);
}

TEST(KeyframedPreset, TheWindowIsReplacedAndTheRestKept) {
    // Over the window from 1 to 3 the preset's times become 1, 1.5 and 3. The keyframes at 0.5 and
    // 5 lie outside and must survive.
    auto setting = Keyed({{0.5, 1}, {1.5, 2}, {5, 3}});
    EXPECT_EQ(Apply(*setting, kPreset, 1, 3), "");
    EXPECT_EQ(Times(*setting), (std::vector<double>{0.5, 1.0, 1.5, 3.0, 5.0}));
    EXPECT_EQ(setting->GetValue(TimeKey(1.5)), 2);  // the preset's keyframe, not the old one

    // A constant preset sets the value at the start, even next to "values".
    auto keyed = Keyed({{0, 0}, {4, 40}});
    // The target has keyframes, so the constant becomes a new keyframe at 2, where the ramp read
    // 20 before. The neighbours at 0 and 4 stay.
    EXPECT_EQ(Apply(*keyed, R"({"constantValue":7,"values":[]})", 2, -1), "");
    EXPECT_EQ(Times(*keyed), (std::vector<double>{0.0, 2.0, 4.0}));
    EXPECT_EQ(keyed->GetValue(TimeKey(2.0)), 7);
}

// The preset's keyframes replace the whole window, the edges included: a keyframe of the target
// exactly at the window's start or end gives way to the preset's.
TEST(KeyframedPreset, ThePresetWinsAtTheWindowEdges) {
    struct Case {
        double start, end;
        std::vector<double> times;
        double probe;
        int value;
    };
    // The keyframe at 2 shows up in all three rows for different reasons. In the first two it is
    // the preset's first keyframe; in the last it is the middle one, at 1 plus a quarter of 4.
    const Case cases[] = {
        {2, 6, {1, 2, 3, 6, 7}, 2, 1},  // the target's keyframe at 2 (value 50) is replaced
        {2, 6, {1, 2, 3, 6, 7}, 6, 3},  // and the one at 6 (value 60)
        {1, 5, {1, 2, 5, 6, 7}, 1, 1},  // a window starting on the target's first keyframe
    };
    for (const Case& c : cases) {
        auto setting = Keyed({{1, 10}, {2, 50}, {6, 60}, {7, 70}});
        ASSERT_EQ(Apply(*setting, kPreset, c.start, c.end), "");
        EXPECT_EQ(Times(*setting), c.times) << c.start << ", " << c.end;
        EXPECT_EQ(setting->GetValue(TimeKey(c.probe)), c.value) << c.start << ", " << c.end;
    }
}

TEST(KeyframedPreset, RefusedPresetsLeaveTheKeyframesAlone) {
    struct Case {
        std::string json;
        std::string refusal;
    };
    // The refused durations are a string, a fraction, and two numbers too large for a signed
    // 64-bit integer. Without a duration the preset is taken for a constant one, so the refusal
    // comes from SingleValuePresetUnserialize.
    const Case cases[] = {
        {"[1]", "SimpleDynamicSetting<int>::PresetUnserialize|value is not object, id: level"},
        {R"({"values":[]})", "DynamicSetting<int>::SingleValuePresetUnserialize|value has none values"},
        {R"({"fixed_duration":"8","values":[]})",
         "DynamicSetting<int>::SingleValuePresetUnserialize|member \"fixed_duration\" is not an integer"},
        {R"({"fixed_duration":2.5,"values":[{"time":1,"value":1}]})",
         "DynamicSetting<int>::SingleValuePresetUnserialize|member \"fixed_duration\" is not an integer"},
        {R"({"fixed_duration":1e300,"values":[{"time":1,"value":1}]})",
         "DynamicSetting<int>::SingleValuePresetUnserialize|member \"fixed_duration\" is not an integer"},
        {R"({"fixed_duration":18446744073709551615,"values":[{"time":1,"value":1}]})",
         "DynamicSetting<int>::SingleValuePresetUnserialize|member \"fixed_duration\" is not an integer"},
        {R"({"fixed_duration":3})", "SimpleDynamicSetting<int>::PresetUnserialize|value has none values"},
        {R"({"fixed_duration":3,"values":{}})",
         "SimpleDynamicSetting<int>::PresetUnserialize|points is not array"},
        {R"({"fixed_duration":3,"values":[{"time":1,"value":1},2]})",
         "SimpleDynamicSetting<int>::PresetUnserialize|value is not obj"},
        {R"({"fixed_duration":3,"values":[]})",
         "SimpleDynamicSetting<int>::PresetUnserialize|value has none values"},
        {R"({"fixed_duration":3,"values":[{"time":1,"value":"x"}]})",
         "EffectSetting<int>::ValueFromJson|value is not an integer, id: level"},
    };
    for (const Case& c : cases) {
        // Both keyframes lie inside the window from 0 to 5, so a reader that emptied the window
        // before checking the whole preset would lose them here.
        auto setting = Keyed({{1, 1}, {2, 2}});
        EXPECT_EQ(Apply(*setting, c.json, 0, 5), c.refusal) << c.json;
        EXPECT_EQ(Times(*setting), (std::vector<double>{1.0, 2.0})) << c.json;
    }
}

TEST(KeyframedPreset, AppliedThroughAStoredPreset) {
    auto setting = Keyed({});
    AttributePreset preset;
    preset.SelectPresetValue(Parse(kPreset));
    EXPECT_TRUE(setting->ApplyPreset(&preset, TimeKey(2.0), TimeKey(6.0)));
    EXPECT_EQ(Times(*setting), (std::vector<double>{2.0, 3.0, 6.0}));
    // A duration without "values" makes PresetUnserialize throw; through ApplyPreset the same
    // refusal arrives as false, and the keyframes of the earlier preset stay.
    preset.SelectPresetValue(Parse(R"({"fixed_duration":3})"));
    EXPECT_FALSE(setting->ApplyPreset(&preset, TimeKey(2.0), TimeKey(6.0)));
    EXPECT_EQ(Times(*setting), (std::vector<double>{2.0, 3.0, 6.0}));

    // A stored preset whose duration is written 4.0: the preset record and the setting agree.
    AttributePreset stored;
    rapidjson::Document record = Parse(
        R"({"uuid":"u","value":{"fixed_duration":4.0,"values":[{"time":1,"value":1},{"time":3,"value":2}]}})");
    ASSERT_TRUE(stored.Unserialize("en", record));
    EXPECT_DOUBLE_EQ(stored.GetPresetFixedDuration().value, 4.0);
    auto fresh = Keyed({});
    // The end of -1 asks for the preset's duration, so 4.0 has to be read as 4 for the last
    // keyframe to land at 2 + 4 = 6.
    EXPECT_TRUE(fresh->ApplyPreset(&stored, TimeKey(2.0), TimeKey(-1.0)));
    EXPECT_EQ(Times(*fresh), (std::vector<double>{2.0, 6.0}));

    // Written from one setting, laid onto another over a new window.
    auto source = Keyed({{0, 0}, {2, 20}, {4, 40}});
    PresetRange range = Range(1, true, 3, 2);
    // Kept alive until `written` has been read, since rapidjson values take their memory from a
    // document's allocator.
    rapidjson::Document document;
    rapidjson::Value written = source->PresetSerialize(document, range);
    auto target = Keyed({});
    // The two units cut from the source are stretched over four, so its keyframes at 1, 2 and 3
    // land at 10, 12 and 14. Time 11 is halfway between the values 10 and 20, which gives 15.
    target->PresetUnserialize(written, TimeKey(10.0), TimeKey(14.0));
    EXPECT_EQ(Times(*target), (std::vector<double>{10.0, 12.0, 14.0}));
    EXPECT_EQ(target->GetValue(TimeKey(11.0)), 15);
}

}  // namespace
