/*
 * Checks how ExportNameInfo turns separately set parts into one file name. Setters fill the parts,
 * and GenerateExportName takes a list of part types and joins the texts it has for them with "_",
 * in the order of that list. Refused input shows up twice: as a message, read through LogCapture,
 * and as a part that adds nothing to the name. The capture therefore has to exist before the call
 * whose message is checked. The last test feeds the style keys of a JSON catalogue through the
 * same setters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <fstream>
#include <iterator>
#include <string>

#include <rapidjson/document.h>

#include "src/base/imageoutput/ExportNameInfo.h"
#include "TestImages.h"

using testimg::LogCapture;

namespace {

// Stand-in with the scale record's interface: a ratio, a resolution class or a custom size.
struct Scale {
    // Zero means unset, so Scale{0, 0, 0, 4} offers nothing but its ratio.
    int width = 0, height = 0, resolution = 0, ratio = 0;
    bool HasCustomSize() const { return width > 0 && height > 0; }
    // A custom size goes before a class, and a class counts only from 1 to 4; Scale{0, 0, 3, 2}
    // uses its class although a ratio is set too.
    bool UsesResolution() const { return !HasCustomSize() && resolution >= 1 && resolution <= 4; }
    int GetResolution() const { return resolution; }
    int GetRatio() const { return ratio; }
};

// Doubles, so that a fractional size can be given: 3840.9 by 2160.2 must come out as "3840x2160",
// cut and not rounded to 3841.
struct Size {
    double x, y;
};

}  // namespace

TEST(ExportNameInfoTest, ComposedNames) {
    ExportNameInfo ratio4;
    ratio4.setNameOriginal("IMG_001");
    ratio4.setNameStyle("smooth-v2");
    ratio4.setNameScale(Scale{0, 0, 0, 4});
    ratio4.setNameResolution(Size{3840.9, 2160.2});

    // The ratio of 2 must not show, because the custom size wins. Scale and resolution both read
    // 3000x2000 here, and the name may hold that text only once. No style is set, so AIModel adds
    // neither text nor a "_".
    ExportNameInfo custom;
    custom.setNameOriginal("IMG_001");
    custom.setNameScale(Scale{3000, 2000, 0, 2});
    custom.setNameResolution(Size{3000, 2000});

    ExportNameInfo twoPass;
    twoPass.setName2pass("photo-v3");
    twoPass.setNameCustomText("mine");

    // Points at the infos above, which therefore have to be declared before the table and outlive
    // it.
    struct Case {
        const ExportNameInfo* info;
        std::vector<ExportNameType> types;
        std::string name;
    };
    // A type listed twice appears twice, and the value 9, which has no part, is passed over
    // without leaving a double "_".
    const Case cases[] = {
        {&ratio4, {OriginalName}, "IMG_001"},
        {&ratio4, {OriginalName, AIModel, Upscale}, "IMG_001_Smooth-v2_x4"},
        {&ratio4, {Upscale, Resolution, OriginalName}, "x4_3840x2160_IMG_001"},
        {&custom, {OriginalName, Upscale}, "IMG_001_3000x2000"},
        {&custom, {OriginalName, Upscale, Resolution}, "IMG_001_3000x2000"},
        {&custom, {OriginalName, AIModel, FaceRestoration, OriginalName}, "IMG_001_IMG_001"},
        {&twoPass, {TwoPassAIModel}, "2pass_Dostrin-v3"},
        {&twoPass, {CustomText, static_cast<ExportNameType>(9), TwoPassAIModel}, "mine_2pass_Dostrin-v3"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.info->GenerateExportName(c.types), c.name);
}

TEST(ExportNameInfoTest, SettersAndRefusals) {
    ExportNameInfo info;
    LogCapture log;
    info.setName2pass("");
    EXPECT_TRUE(log.Contains("ExportNameInfo::setName2pass fail "));
    EXPECT_EQ(info.GenerateExportName({TwoPassAIModel}), "");
    EXPECT_TRUE(log.Contains("GenerateExportName() faile."));
    info.setNameStyle("");
    EXPECT_TRUE(log.Contains("ExportNameInfo::setNameStyle fail "));
    EXPECT_EQ(info.GenerateExportName({AIModel}), "");
    EXPECT_EQ(info.GenerateExportName({}), "");

    // The unknown type is reported with its number, but the parts around it survive: "a", with no
    // trailing "_".
    info.setNameOriginal("a");
    EXPECT_EQ(info.GenerateExportName({OriginalName, static_cast<ExportNameType>(9)}), "a");
    EXPECT_TRUE(log.Contains("GenerateExportName() nameType faile9."));

    // Each scale also has a ratio of 2, so "1K" to "8K" prove that the class is preferred to "x2".
    const std::pair<int, const char*> classes[] = {{1, "1K"}, {2, "2K"}, {3, "4K"}, {4, "8K"}};
    for (const auto& [resolution, text] : classes) {
        info.setNameScale(Scale{0, 0, resolution, 2});
        EXPECT_EQ(info.scale(), text);
    }

    info.setNameFaceEnhance(1);
    EXPECT_EQ(info.faceEnhance(), "gradient");
    info.setNameFaceEnhance(2);
    EXPECT_EQ(info.faceEnhance(), "gradient");
    info.setNameFaceEnhance(0);
    EXPECT_EQ(info.faceEnhance(), "routine");
    info.setNameFaceEnhance(7);
    EXPECT_EQ(info.faceEnhance(), "routine");
    EXPECT_TRUE(log.Contains("ExportNameInfo::setNameFaceEnhance fail"));

    // On an empty string begin() + 1 would lie past the end, hence the min below. The scan then
    // covers nothing and digitsOnly is true, which leaves it to the length check to fail: 15 is
    // the "D" plus fourteen digits.
    const std::string date = info.GenerateExportName({Date});
    // "D" and a fourteen-digit time stamp of this century.
    const bool digitsOnly = std::all_of(date.begin() + std::min<std::size_t>(1, date.size()), date.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
    EXPECT_TRUE(date.size() == 15 && date.rfind("D20", 0) == 0 && digitsOnly) << date;
}

// No part can name a folder: "/", "\\" and control characters become "_" in every part.
TEST(ExportNameInfoTest, PartsNeverHoldSeparatorsOrControlCharacters) {
    // Each replaced character gives one "_" of its own and dots stay, so "x/../../t" becomes
    // "x_.._.._t". For "/" the result ends in two: the joining "_" and the replaced slash.
    const struct {
        const char* custom;
        const char* expected;
    } cases[] = {
        {"../escape", "IMG_.._escape"},
        {"x/../../t", "IMG_x_.._.._t"},
        {"2024/01/31", "IMG_2024_01_31"},
        {"a\\b", "IMG_a_b"},
        {"tab\there\nnew\x7f", "IMG_tab_here_new_"},
        {"/", "IMG__"},
        {"caf\xc3\xa9 ok", "IMG_caf\xc3\xa9 ok"},  // other text stays as it is
    };
    for (const auto& c : cases) {
        ExportNameInfo info;
        info.setNameOriginal("IMG");
        info.setNameCustomText(c.custom);
        EXPECT_EQ(info.GenerateExportName({OriginalName, CustomText}), c.expected) << c.custom;
    }
    // The same replacement has to hold for parts other than the custom text, here the original
    // name and the face text.
    ExportNameInfo info;
    info.setNameOriginal("a/b");
    info.setNameFaceEnhanceText("..\\..");
    EXPECT_EQ(info.GenerateExportName({OriginalName, FaceRestoration}), "a_b_.._..");
}

// Every style the shipped super-resolution catalogue offers names its files: "smooth" was missing
// from the table of the older keys, and its files lost the model part. The older keys keep theirs.
TEST(ExportNameInfoTest, EveryCatalogueStyleHasANamePart) {
    std::ifstream file(PM_SHIPPED_CATALOGUE_DIR "/super_resolution.json");
    ASSERT_TRUE(file.is_open());
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    rapidjson::Document catalogue;
    catalogue.Parse(text.c_str());
    ASSERT_FALSE(catalogue.HasParseError());
    const auto& styles = catalogue["arguments"]["style"];
    // Size() and GetArray() need an array, so the type is asserted first. The size check keeps an
    // empty list from passing with no style tested.
    ASSERT_TRUE(styles.IsArray());
    ASSERT_GT(styles.Size(), 0u);
    for (const auto& style : styles.GetArray()) {
        const std::string key = style.GetString();
        // Made anew for each style and before the setters, so that a "fail" message is reported
        // with the key that caused it.
        LogCapture log;
        ExportNameInfo info;
        info.setNameOriginal("portrait");
        info.setNameStyle(key);
        info.setNameScale(Scale{0, 0, 0, 4});
        // The two-pass part gets the same key, so both parts must show the same token: "smooth"
        // gives "portrait_Smooth_x4_2pass_Smooth".
        info.setName2pass(key);
        const std::string token = info.GenerateExportName({AIModel});
        EXPECT_FALSE(token.empty()) << key;
        EXPECT_EQ(info.GenerateExportName({OriginalName, AIModel, Upscale, TwoPassAIModel}),
                  "portrait_" + token + "_x4_2pass_" + token)
            << key;
        EXPECT_FALSE(log.Contains("fail")) << key;
    }
    // The loop above compares tokens only with each other; these pairs fix the words themselves.
    // They are written out because a token is not always the key with a capital: "smooth-v3" gives
    // "Tavenor-v3".
    const std::pair<const char*, const char*> named[] = {{"smooth", "Smooth"},
                                                         {"moreDetail", "MoreDetail"},
                                                         {"moreDetail-v2", "MoreDetail-v2"},
                                                         {"moreDetail-v3", "MoreDetail-v3"},
                                                         {"smooth-v2", "Smooth-v2"},
                                                         {"smooth-v3", "Tavenor-v3"},
                                                         {"photo-v3", "Dostrin-v3"}};
    for (const auto& [key, token] : named) {
        ExportNameInfo info;
        info.setNameStyle(key);
        EXPECT_EQ(info.GenerateExportName({AIModel}), token) << key;
    }
}
