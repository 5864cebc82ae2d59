/*
 * Checks constant settings of float and AIEnable and one keyframed ValueKey setting. The float
 * tests cover bounds, the change flag returned by SetValue, NaN handling, JSON reading, cloning
 * and refused copies. The AIEnable test relies on equality and order looking at different fields:
 * equality decides whether a set is a change, order decides clamping. The last test moves from a
 * constant to a keyframed setting and checks the values between two keyframes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/AIEnable.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/foundation/utils/Serialization.h"

namespace {

// Bounds left as nullptr leave that side open, so the same helper serves the bounded and the
// unbounded cases.
std::shared_ptr<EffectSetting<float>> MakeFloat(float value, std::shared_ptr<float> lo = nullptr,
                                                std::shared_ptr<float> hi = nullptr) {
    return std::make_shared<EffectSetting<float>>(1, TimeKey(10.0), value, lo, hi, nullptr, nullptr);
}

// A parse failure is reported with the text but does not stop the caller, as a function returning
// a value cannot use ASSERT.
rapidjson::Document Parse(const char* text) {
    rapidjson::Document document;
    EXPECT_TRUE(ParseJson(text, document)) << text;
    return document;
}

}  // namespace

TEST(FloatSetting, RangeAndClamp) {
    auto bounded = MakeFloat(0.7f, std::make_shared<float>(-1.0f), std::make_shared<float>(1.0f));
    auto open = MakeFloat(0.0f);
    struct Case {
        float in, clamped;
        bool inRange;
    };
    // The last two cases sit exactly on the bounds: 1 and -1 are in range and come back unchanged,
    // so both ends are inclusive. Each input also goes through the unbounded setting, which must
    // accept and return it as it is.
    for (const Case& c : {Case{1.5f, 1.0f, false}, Case{-3.0f, -1.0f, false}, Case{0.25f, 0.25f, true},
                          Case{1.0f, 1.0f, true}, Case{-1.0f, -1.0f, true}}) {
        EXPECT_EQ(bounded->IsInRange(c.in), c.inRange) << c.in;
        EXPECT_FLOAT_EQ(bounded->ClampValue(c.in), c.clamped) << c.in;
        EXPECT_TRUE(open->IsInRange(c.in));
        EXPECT_FLOAT_EQ(open->ClampValue(c.in), c.in);
    }
    EXPECT_EQ(bounded->GetValueType(), 7);
    EXPECT_TRUE(bounded->GetSupportedInterpolations().empty());
}

TEST(FloatSetting, ChangesAndNaN) {
    auto setting = MakeFloat(0.5f);
    EXPECT_TRUE(setting->IsDefault());
    // Setting the value already held reports no change, whereas 0.25 on the next line does.
    EXPECT_FALSE(setting->SetValue(TimeKey(3.0), 0.5f));
    EXPECT_TRUE(setting->SetValue(TimeKey(3.0), 0.25f));
    EXPECT_FLOAT_EQ(setting->GetValue(TimeKey(9.0)), 0.25f);  // one value at every time
    EXPECT_FALSE(setting->IsDefault());
    // A NaN is no value to keep: the setting takes its default instead.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first NaN moves the value from 0.25 back to the default 0.5, which is a change. The
    // second gives 0.5 again, so it reports none. Comparing the raw NaN with the stored value
    // would report a change each time, because NaN never equals anything.
    EXPECT_TRUE(setting->SetValue(TimeKey(0.0), nan));
    EXPECT_FALSE(setting->SetValue(TimeKey(0.0), nan));
    EXPECT_FLOAT_EQ(setting->GetValue(TimeKey(0.0)), 0.5f);
    EXPECT_TRUE(setting->IsDefault());
    EXPECT_FALSE(setting->ResetToDefault());
}

TEST(FloatSetting, JsonIntegerReadsAsFloatAndCloneSharesBounds) {
    auto lo = std::make_shared<float>(-1.0f);
    auto setting = MakeFloat(0.7f, lo, std::make_shared<float>(1.0f));
    // JSON text "1" is an integer token to rapidjson, so the reader has to accept it as well as
    // "0.5".
    rapidjson::Document one = Parse("1");
    EXPECT_FLOAT_EQ(setting->ValueFromJson(one), 1.0f);
    rapidjson::Document half = Parse("0.5");
    EXPECT_FLOAT_EQ(setting->ValueFromJson(half), 0.5f);

    // Moves the value away from the default, so the clone has to carry 0.3 and 0.7 separately.
    setting->SetValue(TimeKey(0.0), 0.3f);
    auto clone = std::dynamic_pointer_cast<EffectSetting<float>>(setting->Clone(nullptr));
    ASSERT_TRUE(clone);
    EXPECT_FLOAT_EQ(clone->GetValue(TimeKey(0.0)), 0.3f);
    EXPECT_FLOAT_EQ(clone->GetDefaultValue(), 0.7f);
    // The clone still applies the minimum of -1.
    EXPECT_FALSE(clone->IsInRange(-2.0f));

    // Another value type is refused.
    auto other =
        std::make_shared<EffectSetting<int>>(1, TimeKey(10.0), 3, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(setting->CopyFrom(other));
    EXPECT_FALSE(setting->CopyValueFrom(other, nullptr));
}

TEST(AIEnableSetting, WholeValueComparedOrderedByFlag) {
    auto setting = std::make_shared<EffectSetting<AIEnable>>(1, TimeKey(10.0), AIEnable(false, 1), nullptr,
                                                             nullptr, nullptr, nullptr);
    EXPECT_EQ(setting->GetValueType(), 31);
    EXPECT_TRUE(setting->IsDefault());
    // A new model alone is a change, and is kept.
    EXPECT_TRUE(setting->SetValue(TimeKey(0.0), AIEnable(false, 2)));
    EXPECT_EQ(setting->GetValue(TimeKey(0.0)).ai_model_type, 2);
    EXPECT_FALSE(setting->IsDefault());
    EXPECT_FALSE(setting->SetValue(TimeKey(0.0), AIEnable(false, 2)));
    EXPECT_TRUE(setting->ResetToDefault());

    // Neither value is less than the other, yet they are not equal. Code that takes "not less
    // either way" to mean equality would lose a change of model.
    EXPECT_FALSE(AIEnable(true, 1) < AIEnable(true, 2));
    EXPECT_FALSE(AIEnable(true, 2) < AIEnable(true, 1));
    EXPECT_FALSE(AIEnable(true, 1) == AIEnable(true, 2));

    auto bounded = std::make_shared<EffectSetting<AIEnable>>(
        1, TimeKey(10.0), AIEnable(true, 0), std::make_shared<AIEnable>(true, 0), nullptr, nullptr, nullptr);
    // Only the flag is ordered, with false below true, so (false, 4) is under the minimum.
    // Clamping replaces the whole value with the bound, and model 4 becomes 0.
    EXPECT_FALSE(bounded->IsInRange(AIEnable(false, 4)));
    EXPECT_EQ(bounded->ClampValue(AIEnable(false, 4)), AIEnable(true, 0));

    rapidjson::Document json = Parse(R"({"enable":true})");
    const AIEnable read = setting->ValueFromJson(json);
    EXPECT_TRUE(read.enable);
    // A model absent from the JSON reads as 0, not as the setting's default of 1.
    EXPECT_EQ(read.ai_model_type, 0);
}

TEST(LinearValueKeySetting, PlainBoundsInterpolateLinearly) {
    auto setting = std::make_shared<LinearDynamicSetting<ValueKey>>(
        1, TimeKey(4000.0), ValueKey(100.0), ValueKey(0.0), ValueKey(200.0), ValueKey(1.0), nullptr);
    EXPECT_FALSE(setting->IsInRange(ValueKey(250.0)));
    EXPECT_DOUBLE_EQ(setting->ClampValue(ValueKey(-5.0)).value, 0.0);
    // The keyframe is added before its value is set, so the value belongs to that time and not to
    // the whole setting.
    setting->AddKeyframe(TimeKey(1000.0));
    setting->SetValue(TimeKey(1000.0), ValueKey(0.0));
    setting->AddKeyframe(TimeKey(3000.0));
    setting->SetValue(TimeKey(3000.0), ValueKey(1.0));
    // The keyframes go from 0 at 1000 to 1 at 3000. Time 2000 is halfway and gives 0.5; time 1500
    // is a quarter of the way and gives 0.25.
    EXPECT_NEAR(setting->GetValue(TimeKey(2000.0)).value, 0.5, 1e-9);
    EXPECT_NEAR(setting->GetValue(TimeKey(1500.0)).value, 0.25, 1e-9);
    EXPECT_FALSE(setting->GetSupportedInterpolations().empty());
}
