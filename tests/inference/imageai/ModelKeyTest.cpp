/*
 * Checks the rules for model names and keys with tables of small cases: reading a size out of a
 * name, reading a scale out of options, accepting a key together with its file, and picking an
 * input size. No model runs here, since the files are memory entries with dummy bytes. For the
 * source checks, Key and File build a pair that agrees, and SourceFailure turns the attempt to
 * join them into a string. Each refusal case then spoils a part of such a pair and names the
 * message expected.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "src/inference/imageai/InputSizeChooser.h"
#include "src/inference/imageai/ModelSource.h"
#include "src/inference/imageai/ModelText.h"
#include "tests/inference/imageai/ImageAITestSupport.h"

namespace {

using imageaitest::LogCapture;
using imageaitest::MemoryModelFile;

TEST(ModelText, ParseSizeSuffix) {
    struct Case {
        const char* text;
        bool found;
        int width;
        int height;
    };
    // The size comes from the piece after the last underscore, or from the whole text when there
    // is none: "smooth_x2_1024x768" gives 1024 and 768. That piece must be exactly two numbers
    // around one x, without a sign.
    const Case cases[] = {
        {"512x512", true, 512, 512},
        {"smooth_x2_1024x768", true, 1024, 768},
        {"a_12x34", true, 12, 34},
        {"", false, 0, 0},
        {"x2", false, 0, 0},
        {"smooth_x2", false, 0, 0},
        {"smooth_x2_512x", false, 0, 0},
        {"512x512x2", false, 0, 0},
        {"smooth_512x512_", false, 0, 0},  // the last piece is empty
        {"smooth_+5x5", false, 0, 0},
        {"smooth_99999999999x5", false, 0, 0},  // does not fit an int: no size
    };
    for (const Case& c : cases) {
        // Starting from -7 shows that a failed parse sets both outputs to 0 instead of leaving
        // them alone.
        int width = -7;
        int height = -7;
        EXPECT_EQ(ParseSizeSuffix(c.text, width, height), c.found) << c.text;
        EXPECT_EQ(width, c.width) << c.text;
        EXPECT_EQ(height, c.height) << c.text;
        EXPECT_EQ(HasSizeSuffix(c.text), c.found) << c.text;
    }
}

TEST(ModelText, NumbersAndReplacement) {
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(StringToInt("17"), 17);
    // Leading blanks are skipped and reading stops at the first non-digit; text without a leading
    // number gives 0, the same as a real zero.
    EXPECT_EQ(StringToInt(" 8x"), 8);
    EXPECT_EQ(StringToInt("x8"), 0);
    EXPECT_EQ(StringToInt(""), 0);
    EXPECT_EQ(ReplaceAllCopy("moreDetail-v3", "-", "_"), "moreDetail_v3");
    EXPECT_EQ(ReplaceAllCopy("a-b-c", "-", "--"), "a--b--c");  // scans on after each replacement
    // An empty search text gives an empty result, not the unchanged input.
    EXPECT_EQ(ReplaceAllCopy("anything", "", "_"), "");
}

TEST(ModelParams, GetScale) {
    struct Case {
        std::map<std::string, std::string> options;
        int scale;
    };
    // The scale needs an x before a number of at least 1; "2", "x0", an empty value and a missing
    // option all fall back to 1.
    const Case cases[] = {
        {{{"scale", "x8"}}, 8},     {{{"scale", "x2"}, {"style", "smooth"}}, 2},
        {{{"scale", "x1"}}, 1},     {{{"scale", "x0"}}, 1},
        {{{"scale", "2"}}, 1},      {{{"scale", ""}}, 1},
        {{{"style", "smooth"}}, 1},
    };
    for (const Case& c : cases) {
        ModelParams params;
        params.options = c.options;
        EXPECT_EQ(params.GetScale(), c.scale);
    }
    ModelParams params;
    params.options = {{"style", "smooth"}, {"scale", "x2"}};
    // The options are a std::map, so the text follows key order, whatever the order of insertion.
    EXPECT_EQ(params.ToLogText(), "scale:x2, style:smooth");
}

TEST(ModelKey, DefaultKeyIsEmpty) {
    const ModelKey key;
    EXPECT_TRUE(key.IsEmpty());
    EXPECT_EQ(key.width, 0);
    EXPECT_EQ(key.height, 0);
    EXPECT_EQ(key.scale, 1);
    EXPECT_EQ(key.device, 0);
    EXPECT_EQ(key.platform, 0);
    EXPECT_EQ(key.memory, DeviceMemoryInfo());
}

ModelKey Key(const std::string& name, int width, int height) {
    ModelKey key;
    key.category = "super_resolution";
    key.name = name;
    key.width = width;
    key.height = height;
    key.scale = 2;
    return key;
}

std::shared_ptr<ModelFile> File(const std::string& name, int entries = 1) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < entries; ++i) files.emplace_back("model.onnx", "bytes");
    return std::make_shared<MemoryModelFile>(name, files);
}

// The fatal check's logged message, or "" when the source was made.
std::string SourceFailure(const ModelKey& key, const std::shared_ptr<ModelFile>& file) {
    // The capture must start before the source is made and outlive the try block: the exception
    // says only "CHECK_FATAL", and the reason is found in the log alone.
    LogCapture log;
    try {
        ModelSource source(key, file);
        EXPECT_EQ(source.key.name, key.name);
        EXPECT_EQ(source.file, file);
        return "";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "CHECK_FATAL");
        const auto errors = log.Messages(LOGLEVEL_ERROR);
        return errors.empty() ? "(not logged)" : errors.back();
    }
}

TEST(ModelSource, ChecksKeyAndFile) {
    EXPECT_EQ(SourceFailure(Key("smooth_x2_512x512", 512, 512), File("smooth_x2_512x512")), "");
    EXPECT_EQ(SourceFailure(Key("smooth_x2", -1, -1), File("smooth_x2")), "");

    ModelKey platform5 = Key("smooth_x2", -1, -1);
    platform5.platform = 5;
    EXPECT_EQ(SourceFailure(platform5, File("smooth_x2")), "ModelSource: Invalid ModelKey.");
    ModelKey negative = platform5;
    negative.platform = -1;
    EXPECT_EQ(SourceFailure(negative, File("smooth_x2")), "ModelSource: Invalid ModelKey.");
    // The file's name is empty too, so the pair agrees and the refusal comes from the key itself.
    EXPECT_EQ(SourceFailure(ModelKey(), File("")), "ModelSource: Invalid ModelKey String.");
    ModelKey scale0 = Key("smooth_x2", -1, -1);
    scale0.scale = 0;
    EXPECT_EQ(SourceFailure(scale0, File("smooth_x2")), "ModelSource: Wrong ModelKey Params.");
    EXPECT_EQ(SourceFailure(Key("smooth_x2_512x512", 0, 512), File("smooth_x2_512x512")),
              "ModelSource Create Error.");
    // The ending "2x2" reads as a size of 2 by 2, which contradicts the key's -1 and -1.
    EXPECT_EQ(SourceFailure(Key("smooth_2x2", -1, -1), File("smooth_2x2")), "ModelSource Create Error.");
    EXPECT_EQ(SourceFailure(Key("smooth_x2", -1, -1), nullptr), "ModelSource: None model file.");
    EXPECT_EQ(SourceFailure(Key("smooth_x2", -1, -1), File("smooth_x2", 0)), "ModelSource: None model file.");
    EXPECT_EQ(SourceFailure(Key("smooth_x2", -1, -1), File("smooth_x4")),
              "ModelSource: ModelKey confilicts with ModelFile");
}

TEST(InputSizeChooser, BaseRule) {
    struct Case {
        std::vector<std::pair<int, int>> candidates;
        PairF requested;
        int width;
        int height;
    };
    // The width decides: for 300, 256 is too small and 512 is the next one up, wherever it stands
    // in the list. A request of 2000 exceeds all widths and gets the largest, 1024. No candidates
    // give -1 for both.
    const Case cases[] = {
        {{}, PairF(300, 200), -1, -1},
        {{{512, 512}, {256, 256}, {1024, 1024}}, PairF(300, 200), 512, 512},
        {{{512, 512}, {256, 256}, {1024, 1024}}, PairF(2000, 100), 1024, 1024},
        {{{512, 256}, {512, 1024}}, PairF(500, 600), 512, 256},  // only the first pair of a width counts
        {{{512, 512}}, PairF(511.6, 100), 512, 512},
    };
    InputSizeChooser chooser;
    for (const Case& c : cases) {
        // No case expects 0, so an output left unwritten fails.
        int width = 0;
        int height = 0;
        chooser.ChooseInputSize(ModelParams(), c.requested, c.candidates, 0, -1, DeviceMemoryInfo(), false,
                                width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

}  // namespace
