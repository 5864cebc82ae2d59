/*
 * Exercises the two constant settings that hold stabilization data, a map of 3 x 3 motions and a
 * map of trim ratios, both keyed by integers that JSON stores as text. The helpers build a
 * setting, wrap a constant value in the keys a saved setting needs, and turn JSON into text and
 * back. The tests then cover the written form, lenient and failing reads, and the answers of the
 * common setting interface. A read that fails must throw SerializationException and leave the
 * earlier value in place.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/model/effectmodel/Attribute/StabMotions.h"
#include "src/model/effectmodel/Attribute/StabTrimRatios.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using MotionSetting = EffectSetting<StabMotions>;
using RatioSetting = EffectSetting<StabTrimRatios>;

// S is the setting type and V its value type. The empty V() becomes the default, which the tests
// of IsDefault and ResetToDefault rely on. The id serves as the name too.
template <typename S, typename V>
std::shared_ptr<S> Make(const char* id) {
    auto setting = std::make_shared<S>(1, TimeKey(10.0), V());
    setting->SetInfo(id, id, "");
    return setting;
}

// The plain Writer adds no spaces or line breaks, so results can be compared with literal strings.
std::string Write(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

// A rapidjson document cannot be copied, only moved, so it is returned as a local value.
rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    return document;
}

// A saved setting with the given constant value: the base keys of a fresh setting.
std::string Wrapped(const std::string& constant) {
    // The base keys come from a real setting rather than a literal, so they match what the reader
    // expects. A bool setting will do, because only its EffectSettingBase part is used.
    auto fresh = std::make_shared<EffectSetting<bool>>(1, TimeKey(10.0), false);
    fresh->SetInfo("x", "x", "");
    rapidjson::Document document;
    const std::string base = Write(fresh->Serialize(document)["EffectSettingBase"]);
    return R"({"EffectSettingBase":)" + base + R"(,"constantValue":)" + constant + "}";
}

TEST(StabilizationData, MotionsWriteInKeyOrderAndReadShortAndLongArrays) {
    auto setting = Make<MotionSetting, StabMotions>("StabilizationStabMotionsJson");
    StabMotions motions;
    // The keys go in as 33, -40, 0 and must come out as -40, 0, 33, so the text does not depend on
    // the order of insertion.
    motions.motions[33] = {1, 0, 2.5f, 0, 1, -3, 0, 0, 1};
    motions.motions[-40] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    motions.motions[0] = {2, 0, 0, 0, 2, 0, 0, 0, 1};
    EXPECT_TRUE(setting->SetValue(TimeKey(0.0), motions));
    EXPECT_FALSE(setting->SetValue(TimeKey(5.0), motions));  // equal: nothing to do
    rapidjson::Document document;
    rapidjson::Value json = setting->Serialize(document);
    const std::string text = Write(json["constantValue"]);
    EXPECT_EQ(
        text,
        R"({"StabMotions":{"-40":[1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0],"0":[2.0,0.0,0.0,0.0,2.0,0.0,0.0,0.0,1.0],)"
        R"("33":[1.0,0.0,2.5,0.0,1.0,-3.0,0.0,0.0,1.0]}})");
    // Reading back the JSON just written must give the same map, which closes the round trip.
    auto read = Make<MotionSetting, StabMotions>("StabilizationStabMotionsJson");
    ASSERT_TRUE(read->Unserialize(json));
    EXPECT_EQ(read->GetValue(TimeKey(0.0)).motions, motions.motions);

    // Four numbers leave the rest zero, twelve keep the first nine; later duplicates overwrite.
    ASSERT_TRUE(read->Unserialize(
        Parse(Wrapped(R"({"StabMotions":{"5":[1,2,3,4],"6":[1,2,3,4,5,6,7,8,9,10,11,12],"5 ":[9]}})"))));
    const auto& m = read->GetValue(TimeKey(0.0)).motions;
    ASSERT_EQ(m.size(), 2u);
    // The key "5 " has a trailing blank but converts to the same number 5, so both arrays land in
    // one entry. The first gives 1, 2, 3, 4 and zeros; the second replaces only the first element
    // with 9. That is also why the map has two entries and not three.
    EXPECT_EQ(m.at(5), (StabMotions::Motion{9, 2, 3, 4, 0, 0, 0, 0, 0}));  // the rest kept
    EXPECT_EQ(m.at(6), (StabMotions::Motion{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    StabMotions empty;
    rapidjson::Document emptyDocument;
    // An empty map still writes its StabMotions member, as an empty object.
    EXPECT_EQ(Write(empty.ToJson(emptyDocument)), R"({"StabMotions":{}})");
}

TEST(StabilizationData, TrimRatiosSkipMembersThatAreNotNumbers) {
    auto setting = Make<RatioSetting, StabTrimRatios>("StabilizationStabTrimRatiosJson");
    ASSERT_TRUE(setting->Unserialize(
        Parse(Wrapped(R"({"StabTrimRatios":{"0":0.05,"abc":"x","33":[1],"67":0.125,"-3":{}}})"))));
    // Only the members 0 and 67 hold numbers. The member "abc" has a string value and is skipped
    // before its key matters; a bad key with a number as its value is an error, as the next test
    // shows with "x1".
    const auto ratios = setting->GetValue(TimeKey(0.0)).ratios;
    ASSERT_EQ(ratios.size(), 2u);
    EXPECT_FLOAT_EQ(ratios.at(0), 0.05f);
    EXPECT_FLOAT_EQ(ratios.at(67), 0.125f);
    rapidjson::Document document;
    // The ratios are floats written as doubles: 0.05 has no exact float, so its nearest value
    // shows in full, while 0.125 is exact.
    EXPECT_EQ(Write(setting->Serialize(document)["constantValue"]),
              R"({"StabTrimRatios":{"0":0.05000000074505806,"67":0.125}})");
}

TEST(StabilizationData, ReaderFailuresAreTheSettingsOwnAndChangeNothing) {
    // The flag motions selects which of the two settings reads the JSON. An empty message means
    // that only the function name is checked.
    struct Case {
        bool motions;
        std::string json;
        std::string function;
        std::string message;
    };
    const std::string motionsRead = "EffectSetting<struct StabMotions>::Unserialize";
    const std::string ratiosRead = "EffectSetting<struct StabTrimRatios>::Unserialize";
    // The rows run through keys that are not numbers or do not fit, values of the wrong shape, a
    // saved setting lacking its base or its constant value, and a root that is no object.
    const Case cases[] = {
        {true, Wrapped(R"({"StabMotions":{"abc":[1,2]}})"), motionsRead, "invalid stoll argument"},
        {true, Wrapped(R"({"StabMotions":{"99999999999999999999":[1]}})"), motionsRead,
         "stoll argument out of range"},
        {true, Wrapped(R"({"StabMotions":{"1":5}})"), motionsRead, ""},
        {true, Wrapped(R"({"StabMotions":{"1":[1,"x"]}})"), motionsRead, ""},
        {true, Wrapped(R"({"StabMotions":[]})"), motionsRead, ""},
        {true, R"({"EffectSettingBase":{}})", motionsRead, "value lost key information"},
        {true, R"({"constantValue":{}})", motionsRead, "value lost key information"},
        {true, "[1]", motionsRead, "value is not object, id: StabilizationStabMotionsJson"},
        {false, Wrapped(R"({"StabTrimRatios":{"x1":0.5}})"), ratiosRead, "invalid stoll argument"},
        {false, Wrapped(R"({"StabTrimRatios":7})"), ratiosRead, ""},
        {false, R"({"EffectSettingBase":{}})", ratiosRead, "value lost key information"},
    };
    for (const Case& c : cases) {
        auto motions = Make<MotionSetting, StabMotions>("StabilizationStabMotionsJson");
        auto ratios = Make<RatioSetting, StabTrimRatios>("StabilizationStabTrimRatiosJson");
        StabMotions keptMotions;
        // A known value is stored before the read. It must survive the failure, so a reader may
        // not store a map that it has only partly filled.
        keptMotions.motions[1] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        motions->SetValue(TimeKey(0.0), keptMotions);
        StabTrimRatios keptRatios;
        keptRatios.ratios[1] = 0.2f;
        ratios->SetValue(TimeKey(0.0), keptRatios);
        try {
            if (c.motions) {
                motions->Unserialize(Parse(c.json));
            } else {
                ratios->Unserialize(Parse(c.json));
            }
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const SerializationException& error) {
            EXPECT_EQ(error.Function(), c.function) << c.json;
            if (!c.message.empty()) {
                EXPECT_EQ(error.Message(), c.message) << c.json;
            }
        } catch (const std::exception& error) {
            // std::stoll throws standard exceptions of its own for bad keys. One that reached the
            // caller unconverted would end here and fail the test.
            ADD_FAILURE() << "another kind of error for " << c.json << ": " << error.what();
        }
        // Both settings are compared, although only one was asked to read.
        EXPECT_EQ(motions->GetValue(TimeKey(0.0)).motions, keptMotions.motions) << c.json;
        EXPECT_EQ(ratios->GetValue(TimeKey(0.0)).ratios, keptRatios.ratios) << c.json;
    }
    // The preset reader names itself.
    auto motions = Make<MotionSetting, StabMotions>("StabilizationStabMotionsJson");
    try {
        // The JSON has no constantValue, so the preset reader must refuse it, under its own name
        // rather than that of Unserialize.
        motions->PresetUnserialize(Parse(R"({"fixed_duration":3})"), TimeKey(0.0), TimeKey(1.0));
        ADD_FAILURE();
    } catch (const SerializationException& error) {
        EXPECT_EQ(error.Function(), "EffectSetting<struct StabMotions>::PresetUnserialize");
        EXPECT_EQ(error.Message(), "value lost key information");
    }
    try {
        // Here the value is present but the key "q" is no number. The error from inside the map
        // must carry the preset reader's name too.
        motions->PresetUnserialize(Parse(R"({"constantValue":{"StabMotions":{"q":[1]}}})"), TimeKey(0.0),
                                   TimeKey(1.0));
        ADD_FAILURE();
    } catch (const SerializationException& error) {
        EXPECT_EQ(error.Function(), "EffectSetting<struct StabMotions>::PresetUnserialize");
    }
}

TEST(StabilizationData, SlotAnswersOfTheConstantSettings) {
    auto motions = Make<MotionSetting, StabMotions>("StabilizationStabMotionsJson");
    auto ratios = Make<RatioSetting, StabTrimRatios>("StabilizationStabTrimRatiosJson");
    EXPECT_EQ(motions->GetValueType(), 32);
    EXPECT_EQ(ratios->GetValueType(), 32);
    EXPECT_TRUE(motions->GetSupportedInterpolations().empty());
    EXPECT_FALSE(motions->HasKeyframes());
    EXPECT_TRUE(motions->IsDefault());
    // False means nothing changed, since the setting already holds its default. After a value has
    // been set, the same call below answers true.
    EXPECT_FALSE(motions->ResetToDefault());

    StabMotions value;
    value.motions[7] = {1, 0, 4, 0, 1, 0, 0, 0, 1};
    EXPECT_TRUE(motions->SetValue(TimeKey(0.0), value));
    EXPECT_FALSE(motions->IsDefault());
    // The offset is refused and the stored value stays as it was, which the copy into another
    // setting below confirms.
    EXPECT_FALSE(motions->OffsetKeyValues(value));
    EXPECT_TRUE(motions->IsInRange(value));
    EXPECT_EQ(motions->ClampValue(value).motions, value.motions);

    // Copies between settings of the same type only.
    auto other = Make<MotionSetting, StabMotions>("other");
    EXPECT_TRUE(other->CopyValueFrom(motions, nullptr));
    EXPECT_EQ(other->GetValue(TimeKey(0.0)).motions, value.motions);
    // A source of another value type is refused, and the target stays empty.
    EXPECT_FALSE(ratios->SetValueFromSettingAt(motions, TimeKey(0.0)));
    EXPECT_TRUE(ratios->GetValue(TimeKey(0.0)).ratios.empty());
    auto target = Make<MotionSetting, StabMotions>("target");
    // The value is taken at time 3 and read at time 0; for a constant setting the time makes no
    // difference.
    EXPECT_TRUE(target->SetValueFromSettingAt(motions, TimeKey(3.0)));
    EXPECT_EQ(target->GetValue(TimeKey(0.0)).motions, value.motions);
    auto clone = std::dynamic_pointer_cast<MotionSetting>(motions->Clone(nullptr));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetValue(TimeKey(0.0)).motions, value.motions);
    // The clone takes the value and keeps the empty map as its default, so the copied value does
    // not become the default.
    EXPECT_TRUE(clone->GetDefaultValue().motions.empty());

    EXPECT_TRUE(motions->ResetToDefault());
    EXPECT_TRUE(motions->IsDefault());
    // A preset carries the value.
    rapidjson::Document document;
    motions->PresetUnserialize(Parse(R"({"constantValue":{"StabMotions":{"3":[1,0,0,0,1,0,0,0,1]}}})"),
                               TimeKey(0.0), TimeKey(1.0));
    EXPECT_EQ(motions->GetValue(TimeKey(0.0)).motions.count(3), 1u);
}

}  // namespace
