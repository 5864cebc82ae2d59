/*
 * Checks constant settings whose value is a struct rather than a plain number. Make builds a
 * setting with optional bounds, and the tests push values through the range calls, SetValue and
 * the JSON calls. Bounds follow the order the value type itself defines, so a partial order, a NaN
 * or a type without any order gives results a plain number would not. Round trips go from one
 * setting's Serialize into a fresh setting's Unserialize, so what is read back cannot be left over
 * from the source.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/AIEnable.h"
#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/ColorValue.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/model/effectmodel/Attribute/PixPos.h"
#include "src/model/effectmodel/Attribute/Segments.h"
#include "src/model/effectmodel/Attribute/SettingResource.h"
#include "src/model/effectmodel/Attribute/StabMotions.h"
#include "src/model/effectmodel/Attribute/TitleColor.h"
#include "src/model/effectmodel/Attribute/TitleData.h"
#include "src/model/effectmodel/Attribute/TitleDirection.h"
#include "src/model/effectmodel/Attribute/TitlePattern.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"

// Constant settings over the structured value types: codes, JSON through the value's own form,
// error texts naming the type, and the order each type gives the bounds.
namespace {

// T is deduced from the value alone when the bounds are left out. The id "v" set here is what
// later turns up at the end of the PresetUnserialize error text.
template <typename T>
std::shared_ptr<EffectSetting<T>> Make(T value, std::shared_ptr<T> min = nullptr,
                                       std::shared_ptr<T> max = nullptr) {
    auto setting = std::make_shared<EffectSetting<T>>(1, TimeKey(10.0), value, min, max, nullptr, nullptr);
    setting->SetInfo("v", "", "");
    return setting;
}

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning void.
// Malformed text therefore marks the test as failed but still hands back the document.
rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document document;
    EXPECT_TRUE(ParseJson(text.c_str(), document)) << text;
    return document;
}

// The codes are written as plain numbers, so renumbering a type fails here instead of passing
// along with a changed constant. They have gaps and cannot be derived by counting.
TEST(EffectSettingValueTypes, Codes) {
    EXPECT_EQ(Make(PairF(0.0, 0.0))->GetValueType(), 11);
    EXPECT_EQ(Make(SettingResource())->GetValueType(), 15);
    EXPECT_EQ(Make(ColorValue())->GetValueType(), 16);
    EXPECT_EQ(Make(PixPos())->GetValueType(), 18);
    EXPECT_EQ(Make(Segments())->GetValueType(), 23);
    EXPECT_EQ(Make(TitleData())->GetValueType(), 24);
    EXPECT_EQ(Make(TitleDirection())->GetValueType(), 25);
    EXPECT_EQ(Make(TitleColor())->GetValueType(), 26);
    EXPECT_EQ(Make(TitlePattern())->GetValueType(), 27);
    EXPECT_EQ(Make(Angle(0.0f))->GetValueType(), 29);
    EXPECT_EQ(Make(AIEnable())->GetValueType(), 31);
    EXPECT_EQ(Make(StabMotions())->GetValueType(), 32);
}

TEST(EffectSettingValueTypes, PairFJsonAndOrder) {
    auto setting =
        Make(PairF(0.5, 0.5), std::make_shared<PairF>(0.0, 0.0), std::make_shared<PairF>(1.0, 1.0));
    rapidjson::Document document;
    EXPECT_EQ(JsonToString(setting->ValueToJson(PairF(0.25, 2.0), document)), "{\"x\":0.25,\"y\":2.0}");
    rapidjson::Document point = Parse("{\"x\":3,\"y\":-1.5}");
    PairF read = setting->ValueFromJson(point);
    EXPECT_DOUBLE_EQ(read.x.value, 3.0);
    EXPECT_DOUBLE_EQ(read.y.value, -1.5);
    // With y missing the object is not read in part: x comes back as 0.0, which is neither the 3
    // in the text nor the setting's default of 0.5.
    rapidjson::Document half = Parse("{\"x\":3}");
    EXPECT_DOUBLE_EQ(setting->ValueFromJson(half).x.value, 0.0);
    // An incomplete object is tolerated, but a value that is no object at all throws.
    rapidjson::Document number = Parse("4");
    EXPECT_THROW(setting->ValueFromJson(number), SerializationException);

    // Less only when both coordinates are less.
    PairF mixed(-1.0, 0.5);
    // x = -1 lies below the minimum 0, but y = 0.5 does not, so the pair is neither less than
    // (0,0) nor greater than (1,1). It counts as in range and clamping leaves x at -1. Only a pair
    // outside on both axes, such as (-1,-1) or (2,2), is out of range.
    EXPECT_TRUE(setting->IsInRange(mixed));
    EXPECT_DOUBLE_EQ(setting->ClampValue(mixed).x.value, -1.0);
    PairF below = setting->ClampValue(PairF(-1.0, -1.0));
    EXPECT_DOUBLE_EQ(below.x.value, 0.0);
    EXPECT_DOUBLE_EQ(below.y.value, 0.0);
    EXPECT_FALSE(setting->IsInRange(PairF(2.0, 2.0)));
}

TEST(EffectSettingValueTypes, AngleOrderAndErrorTexts) {
    auto setting = Make(Angle(10.0f), std::make_shared<Angle>(0.0f), std::make_shared<Angle>(90.0f));
    EXPECT_FLOAT_EQ(setting->ClampValue(Angle(120.0f)).degrees, 90.0f);
    EXPECT_FLOAT_EQ(setting->ClampValue(Angle(-5.0f)).degrees, 0.0f);
    // Comparisons with NaN are false both ways, so neither bound catches it: the range check
    // accepts it and ClampValue hands it back. Only SetValue, further down, replaces it.
    Angle notANumber(std::nanf(""));
    EXPECT_TRUE(setting->IsInRange(notANumber));
    EXPECT_TRUE(std::isnan(setting->ClampValue(notANumber).degrees));
    // The return value reports a change of the stored value, here from 10 to the clamped 90.
    EXPECT_TRUE(setting->SetValue(TimeKey(0.0), Angle(120.0f)));
    EXPECT_FLOAT_EQ(setting->GetValue(TimeKey(0.0)).degrees, 90.0f);  // set values are clamped
    EXPECT_TRUE(setting->SetValue(TimeKey(0.0), notANumber));         // a NaN gives the default
    EXPECT_TRUE(setting->IsDefault());
    // The NaN already put the default of 10 back, so there is nothing left to reset and the call
    // reports no change.
    EXPECT_FALSE(setting->ResetToDefault());

    // 45.5 has an exact binary form, so the text written below can match the text read here
    // character for character.
    rapidjson::Document preset = Parse("{\"constantValue\":45.5}");
    setting->PresetUnserialize(preset, TimeKey(0.0), TimeKey(-1.0));
    EXPECT_FLOAT_EQ(setting->GetValue(TimeKey(0.0)).degrees, 45.5f);
    rapidjson::Document document;
    PresetRange range;
    EXPECT_EQ(JsonToString(setting->PresetSerialize(document, range)), "{\"constantValue\":45.5}");

    // Valid JSON of the wrong kind: it gets through Parse, so the exception has to come from the
    // setting.
    rapidjson::Document array = Parse("[45]");
    try {
        setting->PresetUnserialize(array, TimeKey(0.0), TimeKey(-1.0));
        ADD_FAILURE() << "array accepted";
    } catch (const SerializationException& e) {
        // The function name includes the value type spelled with "struct", and both texts are
        // compared whole. Changing how the type name is built breaks these checks.
        EXPECT_EQ(e.Function(), "EffectSetting<struct Angle>::PresetUnserialize");
        EXPECT_EQ(e.Message(), "value is not object, id: v");
    }
    try {
        setting->Unserialize(array);
        ADD_FAILURE() << "array accepted";
    } catch (const SerializationException& e) {
        EXPECT_EQ(e.Function(), "EffectSetting<struct Angle>::Unserialize");
    }
}

TEST(EffectSettingValueTypes, TypesWithoutOrderAreNeverClamped) {
    // Both bounds are the same red, so any order on the type would force blue to become red. Blue
    // coming through unchanged shows that the bounds have no effect.
    TitleColor red;
    red.color = 0xFFFF0000;
    auto colour = Make(TitleColor(), std::make_shared<TitleColor>(red), std::make_shared<TitleColor>(red));
    TitleColor blue;
    blue.color = 0xFF0000FF;
    EXPECT_TRUE(colour->IsInRange(blue));
    EXPECT_EQ(colour->ClampValue(blue).color, 0xFF0000FFu);

    auto segments = Make(Segments(), std::make_shared<Segments>(), std::make_shared<Segments>());
    Segments choice;
    choice.select = 4;
    EXPECT_TRUE(segments->IsInRange(choice));
    EXPECT_EQ(segments->ClampValue(choice).select, 4);

    // The contrast case: this type does have an order, so -2 falls below the default-built minimum
    // and is clamped to dir 0. T is spelled out because it cannot be deduced from a bare nullptr.
    auto direction = Make<TitleDirection>(TitleDirection(), std::make_shared<TitleDirection>(), nullptr);
    TitleDirection negative;
    negative.dir = -2;
    EXPECT_FALSE(direction->IsInRange(negative));
    EXPECT_EQ(direction->ClampValue(negative).dir, 0);
}

TEST(EffectSettingValueTypes, SegmentsSettingSharesItsList) {
    // These checks compare the list pointers, not the contents. Copying a Segments value copies
    // the shared_ptr, so a change made through one holder is seen by all the others.
    Segments initial;
    initial.list = std::make_shared<std::vector<SegmentItem>>(2);
    auto setting = Make(initial);
    EXPECT_EQ(setting->GetValue(TimeKey(0.0)).list, initial.list);
    EXPECT_EQ(setting->GetDefaultValue().list, initial.list);  // value and default start out sharing

    rapidjson::Document document;
    rapidjson::Value json = setting->Serialize(document);
    auto target = Make(Segments());
    // ASSERT stops the test here, since the checks below would otherwise look at a value that was
    // never read.
    ASSERT_TRUE(target->Unserialize(json));
    Segments read = target->GetValue(TimeKey(0.0));
    ASSERT_TRUE(read.list);
    EXPECT_EQ(read.list->size(), 2u);
    EXPECT_NE(read.list, initial.list);  // reading makes a new list
}

TEST(EffectSettingValueTypes, StructuredValuesRoundTrip) {
    ColorValue orange(255, 128, 0, 200);
    auto colour = Make(ColorValue());
    colour->SetValue(TimeKey(0.0), orange);
    rapidjson::Document document;
    rapidjson::Value json = colour->Serialize(document);
    // Starts from a default-built colour, so equality with orange can only come from the JSON.
    auto colourCopy = Make(ColorValue());
    ASSERT_TRUE(colourCopy->Unserialize(json));
    EXPECT_TRUE(colourCopy->GetValue(TimeKey(0.0)) == orange);

    auto position = Make(PixPos());
    position->SetValue(TimeKey(0.0), PixPos(0.25f, 0.75f));
    auto positionCopy = Make(PixPos());
    ASSERT_TRUE(positionCopy->Unserialize(position->Serialize(document)));
    EXPECT_FLOAT_EQ(positionCopy->GetValue(TimeKey(0.0)).y, 0.75f);

    // A copy between settings of different structured types is refused.
    EXPECT_FALSE(positionCopy->CopyValueFrom(colour, nullptr));
    EXPECT_FALSE(positionCopy->SetValueFromSettingAt(colour, TimeKey(0.0)));
    // The refused copies left the position that was read from JSON in place.
    EXPECT_FLOAT_EQ(positionCopy->GetValue(TimeKey(0.0)).x, 0.25f);
}

}  // namespace
