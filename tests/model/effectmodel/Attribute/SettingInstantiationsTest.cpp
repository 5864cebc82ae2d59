/*
 * Checks how the setting templates behave for colours, positions, flags and title patterns:
 * blending between keyframes, offsetting, range checks and JSON reading. Settings come from
 * `Make`, and a colour animation comes from `ColorRamp`, which adds two keyframes to such a
 * setting. The tests then sample values at chosen times and compare them with hand-computed
 * results. Colours are compared as text through `Channels`, so one expectation covers the four
 * numbers and the alpha flag.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/effectmodel/Attribute/TitlePattern.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

// Omitted bounds are passed on as null pointers, so a test that gives only `min` leaves the upper
// side without a limit object.
template <typename Setting>
std::shared_ptr<Setting> Make(typename Setting::ValueType value,
                              std::shared_ptr<typename Setting::ValueType> min = nullptr,
                              std::shared_ptr<typename Setting::ValueType> max = nullptr) {
    auto setting = std::make_shared<Setting>(1, TimeKey(10.0), value, min, max, nullptr, nullptr);
    setting->SetInfo("p", "", "");
    return setting;
}

using ColorSetting = LinearDynamicSetting<ColorValue>;
using PositionSetting = LinearDynamicSetting<PixPos>;

// The suffix appears only when `ha` is false, so a lost or wrongly gained alpha flag changes the
// string even if all four numbers match.
std::string Channels(const ColorValue& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + (c.ha ? "" : " no alpha");
}

std::shared_ptr<ColorSetting> ColorRamp(ColorValue from, ColorValue to, int code = 240) {
    auto setting = Make<ColorSetting>(from);
    setting->AddKeyframe(TimeKey(0.0));
    setting->SetValue(TimeKey(2.0), to);
    setting->SetKeyframeInterpolation(TimeKey(0.0), code);
    return setting;
}

TEST(SettingInstantiations, ColoursBlendPerChannel) {
    auto ramp = ColorRamp(ColorValue(0, 0, 0, 255), ColorValue(255, 255, 255, 255));
    // Halfway gives 0 + 255 * 0.5 = 127.5, which is cut to 127 rather than rounded up. Alpha is
    // 255 at both ends and stays there.
    EXPECT_EQ(Channels(ramp->GetValue(TimeKey(1.0))), "127,127,127,255");

    // The alpha flag cannot be blended, so between keyframes it comes from the earlier one and
    // changes only when the later one is reached.
    auto alpha = ColorRamp(ColorValue(10, 20, 30, 40, false), ColorValue(250, 250, 250, 250, true));
    EXPECT_FALSE(alpha->GetValue(TimeKey(1.0)).ha);
    EXPECT_EQ(Channels(alpha->GetValue(TimeKey(2.0))), "250,250,250,250");

    // Overshooting curves stay inside the channel range.
    auto back = ColorRamp(ColorValue(0, 0, 0, 0), ColorValue(255, 255, 255, 255), 263);  // out-back
    // At progress 0.7 this curve is already above its end value, so the red channel would exceed
    // 255 without the limit.
    EXPECT_EQ(back->GetValue(TimeKey(1.4)).r, 255);
    auto in = ColorRamp(ColorValue(0, 0, 0, 0), ColorValue(255, 255, 255, 255), 262);  // in-back
    // At progress 0.2 the curve dips below its start, which would give a negative channel.
    EXPECT_EQ(in->GetValue(TimeKey(0.4)).r, 0);

    // Code 0 holds the earlier value for the whole stretch, so even 1.9 of 2.0 shows no trace of
    // the target.
    auto held = ColorRamp(ColorValue(1, 2, 3, 4), ColorValue(255, 255, 255, 255), 0);
    EXPECT_EQ(Channels(held->GetValue(TimeKey(1.9))), "1,2,3,4");
}

TEST(SettingInstantiations, ColourOffsetsSaturate) {
    auto setting = Make<ColorSetting>(ColorValue(200, 10, 0, 255));
    // Without keyframes there is nothing to shift, and the call reports false. The base value
    // stays as it was, which is why the keyframe added next still starts from 200, 10, 0.
    EXPECT_FALSE(setting->OffsetKeyValues(ColorValue(100, 100, 100, 0)));
    setting->AddKeyframe(TimeKey(1.0));
    EXPECT_TRUE(setting->OffsetKeyValues(ColorValue(100, 100, 100, 0)));
    // Each channel is added separately and capped: 200 + 100 = 300 becomes 255, 10 + 100 = 110, 0
    // + 100 = 100, and alpha 255 + 0 stays 255.
    EXPECT_EQ(Channels(setting->GetValue(TimeKey(1.0))), "255,110,100,255");

    // Here a keyframe does exist, so the refusal comes from the setting type: of the three colour
    // settings tried, only the linear one can be offset.
    auto simple = Make<SimpleDynamicSetting<ColorValue>>(ColorValue(1, 1, 1, 1));
    simple->AddKeyframe(TimeKey(1.0));
    EXPECT_FALSE(simple->OffsetKeyValues(ColorValue(5, 5, 5, 5)));
    EXPECT_FALSE(Make<EffectSetting<ColorValue>>(ColorValue())->OffsetKeyValues(ColorValue(5, 5, 5, 5)));
}

TEST(SettingInstantiations, PositionsBlendAndOffset) {
    auto setting = Make<PositionSetting>(PixPos(0.0f, 0.0f));
    setting->AddKeyframe(TimeKey(1.0));
    setting->SetValue(TimeKey(3.0), PixPos(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(setting->GetValue(TimeKey(2.0)).x, 0.5f);
    setting->SetKeyframeInterpolation(TimeKey(1.0), 241);
    // The expected value is 1 - cos(pi/4), about 0.2929: an ease-in that lags behind the 0.5 of
    // the straight blend at the same time.
    EXPECT_NEAR(setting->GetValue(TimeKey(2.0)).y, 0.2929f, 1e-4f);
    EXPECT_TRUE(setting->OffsetKeyValues(PixPos(-0.25f, 0.5f)));
    // The offset moves both keyframes by the same amount: x at the second goes from 1 to 0.75, and
    // y at the first goes from 0 to 0.5.
    EXPECT_FLOAT_EQ(setting->GetValue(TimeKey(3.0)).x, 0.75f);
    EXPECT_FLOAT_EQ(setting->GetValue(TimeKey(1.0)).y, 0.5f);
}

TEST(SettingInstantiations, BoundsClampWholeValues) {
    auto position = Make<PositionSetting>(PixPos(), std::make_shared<PixPos>(0.0f, 0.0f));
    // With a minimum of (0, 0), x = -0.5 alone does not put the position out of range, because y
    // is still above its limit. Only when both components are below is the value refused and
    // replaced.
    EXPECT_TRUE(position->IsInRange(PixPos(-0.5f, 0.5f)));
    EXPECT_FLOAT_EQ(position->ClampValue(PixPos(-0.5f, 0.5f)).x, -0.5f);
    EXPECT_FALSE(position->IsInRange(PixPos(-0.5f, -0.5f)));
    EXPECT_FLOAT_EQ(position->ClampValue(PixPos(-0.5f, -0.5f)).y, 0.0f);

    auto colour = Make<ColorSetting>(ColorValue(), std::make_shared<ColorValue>(10, 10, 10, 10, false));
    // Clamping swaps in the bound as a whole, including its missing alpha flag. In the next case a
    // single channel of 50 is enough to keep the colour unchanged.
    EXPECT_EQ(Channels(colour->ClampValue(ColorValue(5, 5, 5, 5))), "10,10,10,10 no alpha");
    EXPECT_EQ(Channels(colour->ClampValue(ColorValue(5, 50, 5, 5))), "5,50,5,5");

    // Both bounds equal the tested value, so this passes only if the limits are inclusive.
    auto pattern = Make<EffectSetting<TitlePattern>>(TitlePattern(), std::make_shared<TitlePattern>(),
                                                     std::make_shared<TitlePattern>());
    EXPECT_TRUE(pattern->IsInRange(TitlePattern()));
}

TEST(SettingInstantiations, FlagsReadOnlyLiteralTrue) {
    auto flag = Make<SimpleDynamicSetting<bool>>(false);
    struct Case {
        const char* json;
        bool value;
    };
    // Values of another JSON type read as false instead of throwing, so the number 1 and the
    // string "true" do not switch a flag on.
    const Case cases[] = {
        {"true", true}, {"false", false}, {"1", false}, {"\"true\"", false}, {"null", false}};
    for (const Case& c : cases) {
        rapidjson::Document document;
        ASSERT_TRUE(ParseJson(c.json, document));
        EXPECT_EQ(flag->ValueFromJson(document), c.value) << c.json;
    }
    EXPECT_FALSE(flag->OffsetKeyValues(true));
    flag->AddKeyframe(TimeKey(0.0));
    flag->SetValue(TimeKey(1.0), true);
    // A flag cannot be blended, so it holds false right up to the second keyframe and changes
    // exactly at 1.0.
    EXPECT_FALSE(flag->GetValue(TimeKey(0.9)));
    EXPECT_TRUE(flag->GetValue(TimeKey(1.0)));
}

TEST(SettingInstantiations, CodesNamesAndLists) {
    EXPECT_EQ(Make<PositionSetting>(PixPos())->GetValueType(), 18);
    EXPECT_EQ(Make<ColorSetting>(ColorValue())->GetValueType(), 16);
    EXPECT_EQ(Make<SimpleDynamicSetting<bool>>(false)->GetValueType(), 0);
    EXPECT_EQ(Make<EffectSetting<TitlePattern>>(TitlePattern())->GetValueType(), 27);
    EXPECT_EQ(Make<SimpleDynamicSetting<bool>>(false)->GetSupportedInterpolations().size(), 1u);
    EXPECT_EQ(Make<ColorSetting>(ColorValue())->GetSupportedInterpolations().size(), 32u);
    EXPECT_TRUE(Make<EffectSetting<TitlePattern>>(TitlePattern())->GetSupportedInterpolations().empty());

    struct Case {
        std::shared_ptr<EffectSettingBase> setting;
        const char* function;
    };
    // The linear settings are expected to report the `SimpleDynamicSetting` name with the value
    // type spelled `struct ...`. The strings are compared exactly, so renaming a class or changing
    // the spelling breaks this table.
    const Case cases[] = {
        {Make<PositionSetting>(PixPos()), "SimpleDynamicSetting<struct PixPos>::Unserialize"},
        {Make<ColorSetting>(ColorValue()), "SimpleDynamicSetting<struct ColorValue>::Unserialize"},
        {Make<SimpleDynamicSetting<bool>>(false), "SimpleDynamicSetting<bool>::Unserialize"},
        {Make<EffectSetting<TitlePattern>>(TitlePattern()),
         "EffectSetting<struct TitlePattern>::Unserialize"},
    };
    for (const Case& c : cases) {
        rapidjson::Document document;
        // A bare number is valid JSON, so parsing succeeds and the refusal has to come from
        // `Unserialize` itself.
        ASSERT_TRUE(ParseJson("7", document));
        try {
            c.setting->Unserialize(document);
            ADD_FAILURE() << c.function;
        } catch (const SerializationException& e) {
            EXPECT_EQ(e.Function(), c.function);
        }
    }
}

TEST(SettingInstantiations, KeyframedColoursRoundTrip) {
    auto ramp = ColorRamp(ColorValue(0, 0, 0, 255), ColorValue(255, 128, 0, 255, false));
    rapidjson::Document document;
    const std::string json = JsonToString(ramp->Serialize(document));
    auto read = Make<ColorSetting>(ColorValue());
    rapidjson::Document parsed;
    ASSERT_TRUE(ParseJson(json.c_str(), parsed));
    read->Unserialize(parsed);
    rapidjson::Document again;
    // Writing the read-back setting again and comparing text covers whatever is serialized,
    // keyframes and interpolation included, not just the sampled values.
    EXPECT_EQ(JsonToString(read->Serialize(again)), json);
    EXPECT_EQ(Channels(read->GetValue(TimeKey(2.0))), "255,128,0,255 no alpha");
}

}  // namespace
