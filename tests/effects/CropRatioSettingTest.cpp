/*
 * Checks a crop ratio setting as a stored value and as a keyframed one. Values go in through
 * SetValue or JSON and come back through GetValue, GetKeyframeData or Serialize, and Cropper turns
 * them into aspects. Two rules run through the tests: numbers outside the known ratios survive
 * storage, and a time between two keyframes of different ratios reads as Free. Keyframes are added
 * before their value is set at the same time.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "src/effects/geometry/Cropper/CropRatioSetting.h"
#include "src/effects/geometry/Cropper/Cropper.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

std::shared_ptr<CropRatioSetting> MakeRatio() {
    auto setting = std::make_shared<CropRatioSetting>(1, TimeKey(10.0), nullptr);
    // The id ends up in the reader's error messages, which the clone test compares word for word.
    setting->SetInfo("Crop_Ratio", "Crop_Ratio", "");
    return setting;
}

rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document document;
    // Parse copies the strings into the document, so the result does not depend on the text after
    // the return.
    document.Parse(text.c_str());
    return document;
}

TEST(CropRatioSetting, WritesAndReadsPlainIntegersKeepingUnknownValues) {
    // 12 and -1 have no aspect of their own but must still pass through JSON unchanged.
    for (int number : {3, 12, -1, 0, 9}) {
        auto setting = MakeRatio();
        setting->SetValue(TimeKey(0.0), static_cast<CropRatio>(number));
        // The document's allocator owns the memory of the value made from it, so it has to outlive
        // every use of json.
        rapidjson::Document document;
        rapidjson::Value json = setting->Serialize(document);
        const rapidjson::Value& constant = json["EffectSetting"]["constantValue"];
        ASSERT_TRUE(constant.IsInt()) << number;
        EXPECT_EQ(constant.GetInt(), number);

        auto read = MakeRatio();
        ASSERT_TRUE(read->Unserialize(json));
        EXPECT_EQ(static_cast<int>(read->GetValue(TimeKey(0.0))), number);
    }
    // Only Source hands this aspect back; Free and the unknown numbers give 0 whatever is passed
    // in.
    const ValueKey anyAspect(1.5);
    EXPECT_NEAR(Cropper::CropRatioToAspect(CropRatio::Ratio4x3, anyAspect).value, 1.3333333333333333, 1e-15);
    EXPECT_EQ(Cropper::CropRatioToAspect(static_cast<CropRatio>(12), anyAspect).value, 0.0);
    EXPECT_EQ(Cropper::CropRatioToAspect(static_cast<CropRatio>(-1), anyAspect).value, 0.0);
    EXPECT_EQ(Cropper::CropRatioToAspect(CropRatio::Free, anyAspect).value, 0.0);
    EXPECT_EQ(Cropper::CropRatioToAspect(CropRatio::Source, anyAspect).value, 1.5);
    const double fixed[] = {16.0 / 9.0, 4.0 / 3.0, 1.0, 0.75, 0.5625, 1.85, 2.35, 0.6};
    for (int v = 2; v <= 9; ++v) {
        // The table starts at value 2, so value 6 reads entry 4, which is 0.5625, or 9 to 16.
        EXPECT_DOUBLE_EQ(Cropper::CropRatioToAspect(static_cast<CropRatio>(v), anyAspect).value,
                         fixed[v - 2]);
    }
}

TEST(CropRatioSetting, RefusesNonIntegersAndChangesNothing) {
    for (const char* text : {R"({"EffectSettingBase":{},"constantValue":2.5})",
                             R"({"EffectSettingBase":{},"constantValue":"3"})",
                             R"({"EffectSettingBase":{},"constantValue":true})"}) {
        auto setting = MakeRatio();
        // A known ratio is set first, so a read that fails after overwriting it would be noticed.
        setting->SetValue(TimeKey(0.0), CropRatio::Ratio1x1);
        rapidjson::Document document = Parse(std::string(R"({"EffectSetting":)") + text + "}");
        EXPECT_THROW(setting->Unserialize(document), SerializationException) << text;
        EXPECT_EQ(setting->GetValue(TimeKey(0.0)), CropRatio::Ratio1x1) << text;
    }
    auto setting = MakeRatio();
    // Here the constant is a valid 0 and only the keyframe's value is wrong. The refusal must
    // leave no keyframe behind, not even a partly read one.
    rapidjson::Document keyframed = Parse(
        R"({"EffectSetting":{"EffectSettingBase":{},"constantValue":0},"values":[{"time":1,"value":"x"}]})");
    EXPECT_THROW(setting->Unserialize(keyframed), SerializationException);
    EXPECT_FALSE(setting->HasKeyframes());
}

TEST(CropRatioSetting, KeyframeDataIsFreeBetweenDifferentRatios) {
    struct Case {
        double time;
        CropRatio value;
        int intp;
    };
    auto setting = MakeRatio();
    {
        // Without keyframes the record is built from the current value, which starts as Free.
        const auto record = setting->GetKeyframeData(TimeKey(2.0));
        EXPECT_EQ(record.value, CropRatio::Free);
        EXPECT_EQ(record.intp, 0);
        EXPECT_FALSE(record.frozen);
    }
    setting->SetValue(TimeKey(0.0), CropRatio::Ratio3x5);
    EXPECT_EQ(setting->GetKeyframeData(TimeKey(2.0)).value, CropRatio::Ratio3x5);  // no keyframes: current

    setting->AddKeyframe(TimeKey(1.0));
    setting->SetValue(TimeKey(1.0), CropRatio::Ratio16x9);
    setting->AddKeyframe(TimeKey(3.0));
    setting->SetValue(TimeKey(3.0), CropRatio::Ratio1x1);
    // A ratio is a choice and cannot be interpolated, so 2.9 is still Free although the keyframe
    // at 3.0 is close.
    const Case cases[] = {
        {0.5, CropRatio::Ratio16x9, 0},  // before the first: the first record
        {1.0, CropRatio::Ratio16x9, 0},  // on a keyframe: its record
        {2.0, CropRatio::Free, 0},       // between two different ratios
        {2.9, CropRatio::Free, 0},      {3.0, CropRatio::Ratio1x1, 0},
        {4.0, CropRatio::Ratio1x1, 0},  // after the last: the last record
    };
    for (const Case& c : cases) {
        const auto record = setting->GetKeyframeData(TimeKey(c.time));
        EXPECT_EQ(record.value, c.value) << c.time;
        EXPECT_EQ(record.intp, c.intp) << c.time;
        EXPECT_FALSE(record.frozen) << c.time;
        // GetValue has to agree with the record at every one of these times.
        EXPECT_EQ(setting->GetValue(TimeKey(c.time)), c.value) << c.time;
    }
    // Equal neighbours hold their value in between.
    setting->SetValue(TimeKey(3.0), CropRatio::Ratio16x9);
    EXPECT_EQ(setting->GetKeyframeData(TimeKey(2.0)).value, CropRatio::Ratio16x9);
}

TEST(CropRatioSetting, CloneKeepsTheClassTheRuleAndTheJsonForm) {
    auto setting = MakeRatio();
    setting->AddKeyframe(TimeKey(1.0));
    setting->SetValue(TimeKey(1.0), CropRatio::Ratio4x3);
    setting->AddKeyframe(TimeKey(3.0));
    setting->SetValue(TimeKey(3.0), CropRatio::Ratio9x16);
    // The cast fails if Clone returns a plain base setting, which would lose the Free rule checked
    // next.
    auto clone = std::dynamic_pointer_cast<CropRatioSetting>(setting->Clone(nullptr));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetValue(TimeKey(2.0)), CropRatio::Free);
    EXPECT_EQ(clone->GetValue(TimeKey(3.0)), CropRatio::Ratio9x16);
    rapidjson::Document document;
    rapidjson::Value json = clone->Serialize(document);
    ASSERT_TRUE(json["values"].IsArray());
    EXPECT_TRUE(json["values"][0]["value"].IsInt());
    // 9x16 is stored as 6, the same number the aspect table above maps to 0.5625.
    EXPECT_EQ(json["values"][1]["value"].GetInt(), 6);
    // The reader names the enumeration in its errors.
    try {
        clone->Unserialize(Parse("[]"));
        FAIL();
    } catch (const SerializationException& error) {
        EXPECT_EQ(error.Function(), "SimpleDynamicSetting<enum CropRatio>::Unserialize");
        // The id in the message shows that the clone took over the setting's info as well.
        EXPECT_EQ(error.Message(), "value is not object, id: Crop_Ratio");
    }
}

}  // namespace
