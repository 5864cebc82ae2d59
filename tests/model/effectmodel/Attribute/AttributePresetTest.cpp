/*
 * Feeds small JSON records to an attribute preset and checks what it keeps, writes back and
 * refuses. Text becomes a document through one helper, goes in through Unserialize or ReadJson,
 * and is checked through the fields, the getters or the serialized text. Unserialize takes the
 * language for the title and reports a bad record by returning false, while ReadJson throws. The
 * later tests turn to state: what a preset holds after a refused record, and whether its value is
 * independent of the documents it came from or was copied to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/AttributePreset.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

// A parse failure is recorded with EXPECT, which does not end the test, so the caller still gets a
// document and goes on with it.
rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document document;
    EXPECT_TRUE(ParseJson(text.c_str(), document)) << text;
    return document;
}

TEST(AttributePreset, ReadsAndWritesTheRecord) {
    AttributePreset preset;
    rapidjson::Document json = Parse(
        "{\"uuid\":\"{A1}\",\"name\":\"blur\",\"title\":{\"de\":\"Weich\",\"en\":\"Soft\"},"
        "\"icon\":\"/presets/icons/"
        "soft.png\",\"value\":{\"fixed_duration\":3,\"radius\":{\"constantValue\":7}}}");
    ASSERT_TRUE(preset.Unserialize("de", json));
    EXPECT_EQ(preset.uuid, "{A1}");
    EXPECT_EQ(preset.name, "blur");
    EXPECT_EQ(preset.title, "Weich");
    EXPECT_EQ(preset.GetLanguage(), "de");
    EXPECT_DOUBLE_EQ(preset.GetPresetFixedDuration().value, 3.0);
    EXPECT_EQ(preset.GetPresetValue()["radius"]["constantValue"].GetInt(), 7);

    rapidjson::Document out;
    rapidjson::Value written = preset.Serialize(out);
    // Writing is not the mirror of reading: the title object comes back as the one string chosen
    // for "de", and the icon path is cut to its file name. Comparing the whole text also fixes the
    // order of the members.
    EXPECT_EQ(JsonToString(written),
              "{\"uuid\":\"{A1}\",\"name\":\"blur\",\"title\":\"Weich\",\"icon\":\"soft.png\","
              "\"value\":{\"fixed_duration\":3,\"radius\":{\"constantValue\":7}}}");
}

TEST(AttributePreset, TitleFollowsTheReadingLanguage) {
    struct Case {
        const char* title;
        const char* language;
        const char* want;
    };
    // An empty or non-string entry for the reading language falls back to "en"; with no "en"
    // either, the title is empty and the record is still accepted.
    const Case cases[] = {
        {"\"Plain\"", "fr", "Plain"},
        {"{\"fr\":\"Doux\",\"en\":\"Soft\"}", "fr", "Doux"},
        {"{\"fr\":\"\",\"en\":\"Soft\"}", "fr", "Soft"},
        {"{\"fr\":3,\"en\":\"Soft\"}", "fr", "Soft"},
        {"{\"de\":\"Weich\"}", "fr", ""},
    };
    for (const Case& c : cases) {
        AttributePreset preset;
        rapidjson::Document json =
            Parse(std::string("{\"uuid\":\"u\",\"value\":1,\"title\":") + c.title + "}");
        ASSERT_TRUE(preset.Unserialize(c.language, json)) << c.title;
        EXPECT_EQ(preset.title, c.want) << c.title;
    }
}

TEST(AttributePreset, RefusesRecordsWithoutUuidOrValue) {
    // The last two texts contain the right words but are not objects, so they must be refused
    // before any member lookup.
    const char* texts[] = {
        "{\"uuid\":\"{A1}\",\"name\":\"blur\"}",  // a uuid but no value
        "{\"name\":\"blur\",\"value\":{}}",       // a value but no uuid
        "[\"uuid\",\"value\"]",
        "\"uuid\"",
    };
    for (const char* text : texts) {
        AttributePreset preset;
        rapidjson::Document json = Parse(text);
        try {
            preset.ReadJson(json);
            ADD_FAILURE() << "accepted " << text;
        } catch (const SerializationException& e) {
            EXPECT_EQ(e.Message(), "Has uuid") << text;
            EXPECT_EQ(e.Function(), "AttributePreset::ReadJson");
        }
        EXPECT_FALSE(preset.Unserialize("en", json)) << text;
        // Two refused reads have gone before, and neither may leave a partial value behind.
        EXPECT_TRUE(preset.GetPresetValue().IsNull());
    }
}

TEST(AttributePreset, MembersOfAnotherKindAreRefusedAndChangeNothing) {
    AttributePreset preset;
    rapidjson::Document first =
        Parse("{\"uuid\":\"{A1}\",\"name\":\"blur\",\"value\":{\"fixed_duration\":2}}");
    ASSERT_TRUE(preset.Unserialize("en", first));
    const char* texts[] = {
        "{\"uuid\":5,\"value\":{}}",
        "{\"uuid\":\"{B}\",\"name\":[],\"value\":{}}",
        "{\"uuid\":\"{B}\",\"icon\":false,\"value\":{}}",
        "{\"uuid\":\"{B}\",\"title\":7,\"value\":{}}",
        "{\"uuid\":\"{B}\",\"title\":{\"en\":7},\"value\":{}}",
        "{\"uuid\":\"{B}\",\"value\":{\"fixed_duration\":\"3\"}}",
    };
    // One preset goes through all the texts, so a change made by one would show in the next. Most
    // carry the valid uuid "{B}" ahead of the bad member: storing it before the rest is checked
    // would break the "{A1}" expectation.
    for (const char* text : texts) {
        rapidjson::Document json = Parse(text);
        EXPECT_THROW(preset.ReadJson(json), SerializationException) << text;
        EXPECT_FALSE(preset.Unserialize("en", json)) << text;
        EXPECT_EQ(preset.uuid, "{A1}");
        EXPECT_EQ(preset.name, "blur");
        EXPECT_DOUBLE_EQ(preset.GetPresetFixedDuration().value, 2.0);
        EXPECT_EQ(JsonToString(preset.GetPresetValue()), "{\"fixed_duration\":2}");
    }
}

TEST(AttributePreset, FixedDurationReadsEveryNumberKind) {
    struct Case {
        const char* number;
        double want;
    };
    // The numbers cover fractions, negatives and integers beyond 32 bits. The last is 2^64 - 1,
    // which fits only an unsigned 64-bit integer and rounds to 2^64 as a double.
    const Case cases[] = {{"2.5", 2.5},
                          {"4.0", 4.0},
                          {"-4", -4.0},
                          {"4294967296", 4294967296.0},
                          {"18446744073709551615", 1.8446744073709552e19}};
    for (const Case& c : cases) {
        AttributePreset preset;
        rapidjson::Document json =
            Parse(std::string("{\"uuid\":\"u\",\"value\":{\"fixed_duration\":") + c.number + "}}");
        ASSERT_TRUE(preset.Unserialize("en", json));
        EXPECT_DOUBLE_EQ(preset.GetPresetFixedDuration().value, c.want) << c.number;
    }
    AttributePreset plain;
    // A value that is an array has no members to look up, so the duration reads as 0 instead of
    // failing.
    rapidjson::Document json = Parse("{\"uuid\":\"u\",\"value\":[1]}");
    ASSERT_TRUE(plain.Unserialize("en", json));
    EXPECT_DOUBLE_EQ(plain.GetPresetFixedDuration().value, 0.0);
}

TEST(AttributePreset, CopiesAreDeepAndIndependent) {
    AttributePreset preset;
    {
        rapidjson::Document json = Parse("{\"uuid\":\"u\",\"value\":{\"a\":{\"b\":[1,\"two\"]}}}");
        ASSERT_TRUE(preset.Unserialize("en", json));
    }  // the source document is gone; the preset keeps its own copy
    EXPECT_EQ(JsonToString(preset.GetPresetValue()), "{\"a\":{\"b\":[1,\"two\"]}}");

    rapidjson::Document target;
    rapidjson::Value copy = preset.CopyPresetValue(target);
    // Writing 9 into the copy must leave the 1 in the preset, which a shared array would not.
    copy["a"]["b"][0] = 9;
    EXPECT_EQ(preset.GetPresetValue()["a"]["b"][0].GetInt(), 1);

    // A constant string reference is duplicated, so the preset never points into caller memory.
    std::string text = "temporary";
    // StringRef stores only the pointer and length, so this value depends on the buffer of text,
    // which the assign below changes.
    rapidjson::Value referencing(rapidjson::StringRef(text.c_str()));
    preset.SelectPresetValue(referencing);
    text.assign("overwritten");
    EXPECT_STREQ(preset.GetPresetValue().GetString(), "temporary");

    // Selecting a part of the current value.
    rapidjson::Document nested = Parse("{\"outer\":{\"inner\":[3]}}");
    preset.SelectPresetValue(nested);
    // The argument lives inside the value being replaced, so it has to be copied before the old
    // value is released.
    preset.SelectPresetValue(preset.GetPresetValue()["outer"]);
    EXPECT_EQ(JsonToString(preset.GetPresetValue()), "{\"inner\":[3]}");
}

}  // namespace
