/*
 * Checks how a catalogue text becomes options, option values, models, defaults and titles, and
 * which message a malformed text gives. A small subclass stands for the managers, so that only
 * Parse and the getters that read its result are at work. Most tests parse one text and then query
 * the same object. Others parse again, because every read starts from nothing: what an earlier
 * text left behind must not show through, even when the new read fails halfway.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/inference/modelmanager/ModelFile.h"
#include "src/inference/modelmanager/ModelInfoJson.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

// The catalogue alone; model files are the managers' business.
class Catalogue : public ModelInfoJson {
public:
    std::shared_ptr<ModelFile> requestModel(const std::string&) override { return nullptr; }
};

using Texts = std::vector<std::string>;

// Holds the odd cases next to the plain ones: an option with an empty list, a model entry with a
// third text that is ignored, a key that sorts differently by bytes than by number, and title
// variants that are not arrays and have to be skipped without an error.
const char* const kCatalogue = R"({
  "version": 3,
  "arguments": {"options": ["style", "scale", "resolution"],
                "style": ["smooth", "moreDetail"], "scale": ["x2", "x4"], "resolution": []},
  "models": {"smooth_x2": ["sr_smooth_x2", "CRC1", "ignored"],
             "moreDetail_x4": ["sr_detail_x4", "CRC2"],
             "smooth_x10": ["a", "b"]},
  "titles": {"style_smooth": {"en": ["Smooth", "Soft details"], "de": ["Glatt", "Weich"], "bad": 5},
             "style_empty": {"en": 3}}
})";

std::string ParseError(const std::string& text) {
    Catalogue catalogue;
    try {
        catalogue.Parse(text);
    } catch (const SerializationException& error) {
        // Each refusal has to carry the same function name, whichever field caused it.
        EXPECT_EQ(error.Function(), "ModelInfoJson::Unserialize");
        return error.Message();
    }
    // A text that is accepted by mistake gives this marker, which equals none of the expected
    // messages. An exception of another type is not caught here and fails the calling test.
    return "(no error)";
}

TEST(ModelInfoJson, ReadsOptionsModelsAndTitles) {
    Catalogue catalogue;
    catalogue.Parse(kCatalogue);
    EXPECT_EQ(catalogue.getOptions(), (Texts{"style", "scale", "resolution"}));
    EXPECT_EQ(catalogue.getOptionValues("style"), (Texts{"smooth", "moreDetail"}));
    EXPECT_TRUE(catalogue.getOptionValues("resolution").empty());  // an empty option list
    EXPECT_TRUE(catalogue.getOptionValues("colour").empty());      // is read like an absent option
    // Byte order, not numeric: "_x10" sorts before "_x2".
    EXPECT_EQ(catalogue.getModels(), (Texts{"moreDetail_x4", "smooth_x10", "smooth_x2"}));
    // The value of a model is the second text of its entry; an unknown key gives an empty text and
    // no error.
    EXPECT_EQ(catalogue.getValue("smooth_x2"), "CRC1");
    EXPECT_EQ(catalogue.getValue("smooth_x3"), "");
    // Option and value are joined to find the title group, so "style" and "smooth" lead to
    // "style_smooth". The language then picks the variant, whose first text is the title and whose
    // second is the detail.
    EXPECT_EQ(catalogue.getTitle("smooth", "style", "en"), "Smooth");
    EXPECT_EQ(catalogue.getTitleDetail("smooth", "style", "de"), "Weich");
    // Without the language or the group the title falls back to the value itself, so there is
    // always something to show. The detail falls back to an empty text.
    EXPECT_EQ(catalogue.getTitle("smooth", "style", "fr"), "smooth");
    EXPECT_EQ(catalogue.getTitle("sharp", "style", "en"), "sharp");
    EXPECT_EQ(catalogue.getTitleDetail("sharp", "style", "en"), "");
    EXPECT_EQ(catalogue.getTitle("empty", "style", "en"), "empty");  // a group without array variants
    // The base class writes nothing of what it has read, even after a good parse. The custom lists
    // have an output of their own.
    EXPECT_TRUE(catalogue.ToJsonString() == "null");
}

// The catalogue's default of an option (the shipped one names "photo"); none in older catalogues.
TEST(ModelInfoJson, ReadsTheOptionsDefaults) {
    Catalogue catalogue;
    catalogue.Parse(R"({"arguments": {"options": ["style", "scale"], "style": ["moreDetail", "photo"],
                                     "scale": ["x2"]},
                       "defaults": {"style": "photo"}, "models": {"photo_x2": ["sr_x2", "1"]}})");
    EXPECT_EQ(catalogue.getDefaultValue("style"), "photo");
    // An option for which the catalogue names no default gives an empty text, the same as a
    // catalogue without any "defaults".
    EXPECT_EQ(catalogue.getDefaultValue("scale"), "");
    catalogue.Parse(kCatalogue);  // a new read replaces the defaults too
    EXPECT_EQ(catalogue.getDefaultValue("style"), "");
}

TEST(ModelInfoJson, ModelsOfAnotherTypeGiveNoModels) {
    // A "models" member of the wrong type is read as an empty one, while leaving the member out is
    // an error, as the malformed documents below show.
    for (const char* models : {R"([])", R"("none")", R"({})"}) {
        Catalogue catalogue;
        catalogue.Parse(std::string(R"({"arguments": {"options": []}, "models": )") + models + "}");
        EXPECT_TRUE(catalogue.getModels().empty()) << models;
    }
}

TEST(ModelInfoJson, MalformedDocumentsNameTheField) {
    struct Case {
        const char* document;
        const char* message;
    };
    // The messages are compared letter by letter, so their spelling here has to follow the
    // reader's. A field is named by its own key: with the options "style" and "scale" and values
    // for "style" alone, the message names "scale".
    const Case cases[] = {
        {R"([1, 2])", "incorrect date type"},
        {R"({"models": {}})", "arguments field not found or incorrect date type"},
        {R"({"arguments": [], "models": {}})", "arguments field not found or incorrect date type"},
        {R"({"arguments": {"options": []}})", "no models fields fount"},
        {R"({"arguments": {}, "models": {}})", "options field not found or incorrect date type"},
        {R"({"arguments": {"options": "style"}, "models": {}})",
         "options field not found or incorrect date type"},
        {R"({"arguments": {"options": ["style", "scale"], "style": ["a"]}, "models": {}})",
         "scale field not found or incorrect date type"},
        {R"({"arguments": {"options": ["style"], "style": "a"}, "models": {}})",
         "style field not found or incorrect date type"},
        // Elements that are not texts are refused rather than invented as texts.
        {R"({"arguments": {"options": [1]}, "models": {}})",
         "options field not found or incorrect date type"},
        {R"({"arguments": {"options": ["style"], "style": ["a", 2]}, "models": {}})",
         "style field not found or incorrect date type"},
        {R"({"arguments": {"options": []}, "models": {"a_x2": ["file"]}})",
         "a_x2 field not found or incorrect date type"},
        {R"({"arguments": {"options": []}, "models": {"a_x2": "file"}})",
         "a_x2 field not found or incorrect date type"},
        {R"({"arguments": {"options": []}, "models": {"a_x2": ["file", null]}})",
         "a_x2 field not found or incorrect date type"},
        // "defaults" names one of the option's own values.
        {R"({"arguments": {"options": ["style"], "style": ["a"]}, "defaults": ["a"], "models": {}})",
         "defaults field not found or incorrect date type"},
        {R"({"arguments": {"options": ["style"], "style": ["a"]}, "defaults": {"style": 1}, "models": {}})",
         "style field not found or incorrect date type"},
        {R"({"arguments": {"options": ["style"], "style": ["a"]}, "defaults": {"style": "b"}, "models": {}})",
         "style default is not one of its values"},
        {R"({"arguments": {"options": ["style"], "style": ["a"]}, "defaults": {"colour": "a"}, "models": {}})",
         "colour default is not one of its values"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseError(c.document), c.message) << c.document;

    Catalogue catalogue;
    // Only the type of the exception is checked for text that is not JSON; the wording is left
    // open.
    EXPECT_THROW(catalogue.Parse("{\"arguments\": "), SerializationException);  // not JSON at all
}

TEST(ModelInfoJson, AFailedReadKeepsWhatItReadAndANewReadReplacesEverything) {
    Catalogue catalogue;
    catalogue.Parse(kCatalogue);
    // The read fails at "scale", after the options have been taken over and before the models are
    // reached.
    EXPECT_THROW(
        catalogue.Parse(R"({"arguments": {"options": ["style", "scale"], "style": []}, "models": {}})"),
        SerializationException);
    // There is no way back to the earlier catalogue: the options are already those of the failed
    // text, and the models of the first read are gone. A caller that catches the exception is left
    // with this partial state.
    EXPECT_EQ(catalogue.getOptions(), (Texts{"style", "scale"}));
    EXPECT_TRUE(catalogue.getModels().empty());

    catalogue.Parse(
        R"({"arguments": {"options": ["scale"], "scale": ["x1"]}, "models": {"x1": ["f", "c"]}})");
    EXPECT_EQ(catalogue.getOptions(), (Texts{"scale"}));
    EXPECT_EQ(catalogue.getModels(), (Texts{"x1"}));
    EXPECT_TRUE(catalogue.getOptionValues("style").empty());
    // The titles of the first catalogue were dropped too, so the title is the plain value again.
    EXPECT_EQ(catalogue.getTitle("smooth", "style", "en"), "smooth");
}

TEST(ModelInfoJson, RepeatedMembers) {
    Catalogue catalogue;
    // The three parts treat repeats differently. Options keep both names, the later model entry
    // replaces the earlier one, and for titles the first match wins, both among groups of one name
    // and among variants of one language.
    catalogue.Parse(R"({"arguments": {"options": ["s", "s"], "s": ["a"]},
                        "models": {"a": ["f1", "c1"], "a": ["f2", "c2"]},
                        "titles": {"g_n": {"v": ["first", "1"], "v": ["second", "2"]},
                                   "g_n": {"v": ["third", "3"]}}})");
    EXPECT_EQ(catalogue.getOptions(), (Texts{"s", "s"}));
    EXPECT_EQ(catalogue.getValue("a"), "c2");               // the later model entry
    EXPECT_EQ(catalogue.getTitle("n", "g", "v"), "first");  // the first variant of the first group
}

}  // namespace
