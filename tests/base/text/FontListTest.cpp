/*
 * Checks how a font list is filled, ordered and searched. Some tests let Scan or ScanInBackground
 * walk temporary folders of real fonts; others hand made-up faces to Build, so that weights,
 * slants, character ranges and glyph counts are under the test's control. Either way the list ends
 * up sorted, with display names assigned, and is then queried by position, key, family and style,
 * or character. A list is filled once, so different contents need another FontList.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "tests/base/text/TextTestSupport.h"
#include "src/base/text/CharFontFT.h"
#include "src/base/text/FontList.h"
#include "src/base/text/ICharFont.h"

using namespace brevanti;
using texttest::LogCapture;
using texttest::TempFolder;

namespace {

// Makes a face in memory without opening a font file; the display name is left for Build to set.
// Without a path, one is made from the names, such as "Arial-Bold.ttf", which keeps faces of
// different family or style apart.
std::unique_ptr<CharFontFT> Face(const std::string& family, const std::string& style, int weight, int slant,
                                 std::vector<std::pair<uint32_t, uint32_t>> ranges, int glyphs,
                                 const std::string& path = "") {
    auto face = std::make_unique<CharFontFT>();
    face->familyName = family;
    face->styleName = style;
    face->weight = weight;
    face->slant = slant;
    face->charRanges = std::move(ranges);
    face->glyphCount = glyphs;
    face->path = path.empty() ? family + "-" + style + ".ttf" : path;
    face->faceIndex = 0;
    return face;
}

std::vector<std::string> DisplayNames(const FontList& list) {
    std::vector<std::string> names;
    for (const auto& font : list.Fonts()) names.push_back(font->displayName);
    return names;
}

}  // namespace

TEST(FontList, ScanLogsItsThreeLinesInOrder) {
    TempFolder folder;
    folder.Add(texttest::kDejaVuSans);
    folder.Add(texttest::kDejaVuSansBold);
    folder.Add(texttest::kDejaVuSerif);
    LogCapture log;
    FontList list;
    list.Scan("en", {folder.path}, [](const ICharFont*) {});
    // Comparing whole vectors also rules out further info messages. The 3 is the number of files
    // linked in above.
    const std::vector<std::string> expected = {"scan windows fonts:0", "scan extra fonts:3," + folder.path,
                                               "total get 3 font"};
    EXPECT_EQ(log.Messages(LOGLEVEL_INFO), expected);
    ASSERT_EQ(list.Fonts().size(), 3u);
    for (size_t i = 0; i < list.Fonts().size(); ++i) {
        const ICharFont& font = *list.Fonts()[i];
        EXPECT_EQ(font.orderIndex, static_cast<int>(i));
        EXPECT_FALSE(font.faceKey.empty());
        EXPECT_GE(font.styleCode, 0);
        ASSERT_NE(font.family, nullptr);
    }
    // Display order by name; the two DejaVu Sans faces form one family, lightest first.
    EXPECT_EQ(DisplayNames(list),
              (std::vector<std::string>{"DejaVu Sans", "DejaVu Sans Bold", "DejaVu Serif"}));
    ASSERT_EQ(list.Families().size(), 2u);
    const FontFamily& sans = *list.Families()[0];
    EXPECT_EQ(sans.name, "DejaVu Sans");
    ASSERT_EQ(sans.fonts.size(), 2u);
    EXPECT_EQ(sans.fonts[0]->weight, 400);
    EXPECT_EQ(sans.fonts[1]->weight, 700);
    EXPECT_TRUE(sans.hasBold);
    EXPECT_FALSE(sans.hasItalic);
}

TEST(FontList, ABackgroundScanIsWaitedForByEveryReader) {
    TempFolder folder;
    folder.Add(texttest::kDejaVuSans);
    folder.Add(texttest::kDejaVuSansBold);
    folder.Add(texttest::kDejaVuSerif);
    FontList background;
    // Nothing here waits for the scan to end, so the lookup below has to block by itself.
    background.ScanInBackground("en", {folder.path});
    // The first reader comes at once; it gets the finished list, never a part of it.
    ICharFont* serif = background.FindByFamilyStyle("DejaVu Serif", "");
    ASSERT_NE(serif, nullptr);
    // A failed lookup returns the default font, not null, so the name has to be checked too.
    EXPECT_EQ(serif->familyName, "DejaVu Serif");
    FontList plain;
    plain.Scan("en", {folder.path}, [](const ICharFont*) {});
    EXPECT_EQ(DisplayNames(background), DisplayNames(plain));
    EXPECT_EQ(background.Families().size(), plain.Families().size());
    EXPECT_EQ(background.DefaultFont()->displayName, plain.DefaultFont()->displayName);
    EXPECT_EQ(background.Language(), "en");
}

TEST(FontList, SameFolderTwiceYieldsEachFaceOnceAndCopiesGetNumbers) {
    TempFolder folder;
    // Copies rather than links, so the three paths are separate files with equal contents.
    folder.Add(texttest::kDejaVuSans, "a.ttf", true);
    folder.Add(texttest::kDejaVuSans, "b.ttf", true);
    folder.Add(texttest::kDejaVuSans, "c.ttf", true);
    FontList list;
    // Six visits must leave three fonts. Repeats are recognised by something other than the key,
    // since the three copies share one and are all kept.
    list.Scan("en", {folder.path, folder.path}, [](const ICharFont*) {});
    ASSERT_EQ(list.Fonts().size(), 3u);
    std::set<std::string> paths;
    for (const auto& font : list.Fonts()) paths.insert(font->path);
    EXPECT_EQ(paths.size(), 3u);
    // A multiset because the test leaves open which copy gets which number, while a name given
    // twice would still show.
    std::multiset<std::string> names;
    for (const auto& font : list.Fonts()) names.insert(font->displayName);
    EXPECT_EQ(names, (std::multiset<std::string>{"DejaVu Sans", "DejaVu Sans (1)", "DejaVu Sans (2)"}));
    // Copies share names, index and glyph count, hence one key.
    EXPECT_EQ(list.Fonts()[0]->faceKey, list.Fonts()[2]->faceKey);
}

TEST(FontList, AFolderThatFailsToWalkIsSkippedAndTheListIsComplete) {
    TempFolder bad, good;
    bad.Add(texttest::kDejaVuSerif);
    good.Add(texttest::kDejaVuSans);
    good.Add(texttest::kDejaVuSansBold);
    LogCapture log;
    FontList list;
    // rfind with position 0 is a prefix test. The throw ends the walk of the first folder only:
    // its serif face stays out, and the second folder is still read.
    list.Scan("en", {bad.path, good.path}, [&bad](const ICharFont* font) {
        if (font->path.rfind(bad.path, 0) == 0) throw std::runtime_error("refused");
    });
    ASSERT_EQ(list.Fonts().size(), 2u);
    ASSERT_NE(list.DefaultFont(), nullptr);
    EXPECT_EQ(list.Families().size(), 1u);
    EXPECT_EQ(list.FindByFamilyStyle("dejavu sans", "bold")->styleName, "Bold");
    const auto warnings = log.Messages(LOGLEVEL_WARN);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(bad.path), std::string::npos) << warnings[0];
    const auto info = log.Messages(LOGLEVEL_INFO);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.back(), "total get 2 font");
}

TEST(FontList, ASecondScanChangesNothing) {
    TempFolder first, second;
    first.Add(texttest::kDejaVuSans);
    second.Add(texttest::kDejaVuSerif);
    FontList list;
    list.Scan("en", {first.path}, [](const ICharFont*) {});
    // The address is kept to show that the later scan leaves the same object in place, not an
    // equal new one.
    const ICharFont* font = list.Fonts().at(0).get();
    LogCapture log;
    list.Scan("en", {second.path}, [](const ICharFont*) {});
    ASSERT_EQ(list.Fonts().size(), 1u);
    EXPECT_EQ(list.Fonts()[0].get(), font);
    EXPECT_EQ(log.Messages(LOGLEVEL_WARN).size(), 1u);
}

TEST(FontList, LanguageOrderPutsFontsWithNamesInTheLanguageFirst) {
    // Every face lists just "en" in languages, so the Chinese cases can be told apart only by the
    // tags in fullNames.
    const auto named = [](const std::string& family, NamePairs fullNames) {
        auto face = Face(family, "Regular", 400, 0, {{0x41, 0x5A}}, 10);
        face->names = std::make_unique<FontNames>();
        face->names->fullNames = std::move(fullNames);
        face->names->languages = {"en"};
        return face;
    };
    // Both "zh" and "zh-hans" accept a name tagged "zh-cn": those fonts come first under that
    // name, and the rest follow by their English names. For "en" all four have a matching name, so
    // plain name order remains.
    struct Case {
        const char* tag;
        std::vector<std::string> order;
    } cases[] = {
        {"zh-hans", {"Hei CN", "Song CN", "Arial", "Zeta"}},
        {"zh", {"Hei CN", "Song CN", "Arial", "Zeta"}},
        {"en", {"Arial", "Hei", "Song", "Zeta"}},
    };
    for (const Case& c : cases) {
        // Build takes ownership of the faces, so each case makes its own, added in an order that
        // none of the cases expects.
        std::vector<std::unique_ptr<ICharFont>> faces;
        faces.push_back(named("Zeta", {{"Zeta", "en"}}));
        faces.push_back(named("Song", {{"Song", "en"}, {"Song CN", "zh-cn"}}));
        faces.push_back(named("Arial", {{"Arial", "en"}}));
        faces.push_back(named("Hei", {{"Hei", "en"}, {"Hei CN", "zh-cn"}}));
        FontList list;
        list.Build(c.tag, std::move(faces));
        EXPECT_EQ(DisplayNames(list), c.order) << c.tag;
        EXPECT_EQ(list.Language(), c.tag);
    }
}

TEST(FontList, FindByFamilyStyle) {
    std::vector<std::unique_ptr<ICharFont>> faces;
    faces.push_back(Face("Zed Sans", "Regular", 400, 0, {{0x41, 0x5A}}, 50));
    faces.push_back(Face("Arial", "Bold", 700, 0, {{0x41, 0x5A}}, 10));
    faces.push_back(Face("Arial", "Regular", 400, 0, {{0x41, 0x5A}}, 10));
    FontList list;
    list.Build("en", std::move(faces));
    // Family and style are matched as substrings, ignoring case, and both must fit: "ria" with
    // "old" finds Arial Bold, while Arial with Italic falls to the default. Zed Sans is last in
    // display order but has the most glyphs, 50 against 10, so a default result can't be mistaken
    // for the first font.
    struct Case {
        const char* family;
        const char* style;
        const char* wantFamily;
        const char* wantStyle;
    } cases[] = {
        {"arial", "", "Arial", "Bold"},  // first in display order ("Arial Bold" < "Arial Regular")
        {"ARIAL", "regular", "Arial", "Regular"},
        {"ria", "old", "Arial", "Bold"},
        {"Courier", "", "Zed Sans", "Regular"},  // no match: the default font, most glyphs
        {"Arial", "Italic", "Zed Sans", "Regular"},
        {"", "", "Arial", "Bold"},
    };
    for (const Case& c : cases) {
        const ICharFont* font = list.FindByFamilyStyle(c.family, c.style);
        ASSERT_NE(font, nullptr) << c.family;
        EXPECT_EQ(font->familyName, c.wantFamily) << c.family << "#" << c.style;
        EXPECT_EQ(font->styleName, c.wantStyle) << c.family << "#" << c.style;
    }
    EXPECT_EQ(list.FindByKey(list.Fonts()[2]->faceKey), list.Fonts()[2].get());
    EXPECT_EQ(list.FindByKey("nothing"), list.DefaultFont());
}

TEST(FontList, FindFallbackPrefersSameSlantThenNearestWeight) {
    std::vector<std::unique_ptr<ICharFont>> faces;
    faces.push_back(Face("Big", "Regular", 400, 0, {{0x41, 0x5A}}, 900));
    faces.push_back(Face("Upright", "Regular", 400, 0, {{0x41, 0x5A}, {0x3000, 0x3001}}, 100));
    faces.push_back(Face("Slanted", "Bold Italic", 700, 110, {{0x3000, 0x3001}}, 200));
    faces.push_back(Face("Ref", "Bold", 700, 0, {{0x41, 0x5A}}, 50));
    FontList list;
    list.Build("en", std::move(faces));
    const ICharFont* reference = list.FindByFamilyStyle("Ref", "");
    // A miss would return Big, and the fallbacks below would then be measured from the wrong
    // style.
    ASSERT_EQ(reference->familyName, "Ref");
    // Upright and Slanted both cover 0x3000. Slanted has the reference's weight of 700 and Upright
    // is 300 away, yet Upright wins because its slant of 0 matches.
    EXPECT_EQ(list.FindFallback(reference, 0x3000)->familyName, "Upright");
    // Exact style wins at once.
    EXPECT_EQ(list.FindFallback(reference, 0x41)->familyName, "Ref");
    // Nobody has it: the font with the most glyphs; without a reference, null.
    EXPECT_EQ(list.FindFallback(reference, 0x10FFFF)->familyName, "Big");
    EXPECT_EQ(list.FindFallback(nullptr, 0x10FFFF), nullptr);
    // The upper end of a range counts as covered, as 0x3001 is the last code of both candidates.
    EXPECT_EQ(list.FindFallback(nullptr, 0x3001)->familyName, "Slanted");
    EXPECT_EQ(list.DefaultFont()->familyName, "Big");
}

TEST(FontList, AnEmptyListAnswersNull) {
    FontList list;
    EXPECT_EQ(list.DefaultFont(), nullptr);
    EXPECT_EQ(list.FindByKey("x"), nullptr);
    EXPECT_EQ(list.FindByFamilyStyle("Arial", ""), nullptr);
    EXPECT_EQ(list.FindFallback(nullptr, 0x41), nullptr);
    TempFolder empty;
    // Neither an empty folder nor a missing one makes the scan fail; the list just stays empty.
    list.Scan("en", {empty.path, empty.path + "/missing"}, [](const ICharFont*) {});
    EXPECT_TRUE(list.Fonts().empty());
    EXPECT_EQ(list.DefaultFont(), nullptr);
}
