/*
 * Scans temporary folders filled with known fonts and checks which faces are kept, what is read
 * from them and how they are keyed and named. The scan returns an array that owns its faces; the
 * tests find one by file name and index in the file. Style-name weights and localized names are
 * not taken as given after a scan: they are applied by separate calls, which are also tested on
 * faces built by hand. Name picking is tested as a plain function on lists of name and language
 * pairs.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "tests/base/text/TextTestSupport.h"
#include "src/base/text/CharFontFT.h"
#include "src/base/text/FontNames.h"
#include "src/base/text/ICharFont.h"

using namespace brevanti;
using texttest::LogCapture;
using texttest::TempFolder;

namespace {

// Finds a face by the end of its path, so tests needn't know the temporary folder. The array keeps
// ownership: the pointer is good only while the array lives. Gives null when nothing matches,
// which some tests expect.
const ICharFont* ByFile(const FontArray& faces, const std::string& fileName, int openIndex = 0) {
    for (const auto& face : faces) {
        // The length check must come first: with a path shorter than the name, the unsigned
        // subtraction would wrap to a huge position and compare would throw.
        if (face->path.size() >= fileName.size() &&
            face->path.compare(face->path.size() - fileName.size(), fileName.size(), fileName) == 0 &&
            face->openIndex == openIndex) {
            return face.get();
        }
    }
    return nullptr;
}

}  // namespace

TEST(FontFace, ScanKeepsScalableFacesOnlyAndLogsFilesThatAreNoFonts) {
    TempFolder folder;
    folder.Add(texttest::kDejaVuSans);
    folder.Add(texttest::kNotoCjk);
    folder.Add(texttest::kNotoEmoji);
    folder.Add(texttest::kTerminus);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // scan.
    std::ofstream(folder.path + "/readme.txt") << "not a font\n";
    std::filesystem::create_directory(folder.path + "/sub");
    folder.Add(texttest::kDejaVuSerif, "sub/DejaVuSerif.ttf");

    LogCapture log;
    int called = 0;
    const FontArray faces = ScanFontFolder(folder.path, [&called](const ICharFont*) { ++called; });
    // DejaVu Sans and the ten faces of the CJK collection; no colour, bitmap-only or subfolder face.
    EXPECT_EQ(faces.size(), 11u);
    // The callback runs once per kept face: 1 from DejaVu Sans plus 10 from the collection, with
    // no call for a rejected file.
    EXPECT_EQ(called, 11);
    EXPECT_NE(ByFile(faces, "DejaVuSans.ttf"), nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_NE(ByFile(faces, "NotoSansCJK-Regular.ttc", i), nullptr) << i;
    EXPECT_EQ(ByFile(faces, "NotoColorEmoji.ttf"), nullptr);
    EXPECT_EQ(ByFile(faces, "terminus-normal.otb"), nullptr);
    EXPECT_EQ(ByFile(faces, "DejaVuSerif.ttf"), nullptr);

    const std::string textError = "font: Error opening font '" + folder.path + "/readme.txt'";
    int errors = 0;
    // Counts all open errors, not just the expected one, so a rejected but valid font that logged
    // an error would make the count 2.
    for (const std::string& line : log.Messages(LOGLEVEL_INFO))
        errors += line.rfind("font: Error opening font", 0) == 0;
    EXPECT_EQ(errors, 1);
    const auto info = log.Messages(LOGLEVEL_INFO);
    EXPECT_NE(std::find(info.begin(), info.end(), textError), info.end());
}

TEST(FontFace, ReadsWeightSlantNamesAndCharacters) {
    TempFolder folder;
    folder.Add(texttest::kDejaVuSans);
    folder.Add(texttest::kDejaVuSansBold);
    folder.Add(texttest::kDejaVuSansOblique);
    folder.Add(texttest::kDejaVuSansExtraLight);
    FontArray faces = ScanFontFolder(folder.path, {});
    ASSERT_EQ(faces.size(), 4u);
    // The weights in the table below are those after this pass, which the scan's caller makes
    // itself.
    for (auto& face : faces) face->ApplyStyleNameWeight();

    struct Case {
        const char* file;
        const char* style;
        int weight;
        int slant;
    } cases[] = {
        {"DejaVuSans.ttf", "Book", 400, 0},
        {"DejaVuSans-Bold.ttf", "Bold", 700, 0},
        {"DejaVuSans-Oblique.ttf", "Oblique", 400, 110},
        {"DejaVuSans-ExtraLight.ttf", "ExtraLight", 200, 0},
    };
    for (const Case& c : cases) {
        const ICharFont* face = ByFile(faces, c.file);
        // Stops the test here, since the checks below dereference the face.
        ASSERT_NE(face, nullptr) << c.file;
        EXPECT_EQ(face->familyName, "DejaVu Sans") << c.file;
        EXPECT_EQ(face->styleName, c.style) << c.file;
        EXPECT_EQ(face->weight, c.weight) << c.file;
        EXPECT_EQ(face->slant, c.slant) << c.file;
        EXPECT_EQ(face->faceIndex, 0);
        ASSERT_NE(face->names, nullptr);
        EXPECT_FALSE(face->names->languages.empty());
    }

    // The loop above has already asserted that this file is found, so the pointer is not null. The
    // cast relies on the scan making CharFontFT objects.
    const auto* sans = static_cast<const CharFontFT*>(ByFile(faces, "DejaVuSans.ttf"));
    EXPECT_GT(sans->GlyphCount(), 5000);
    // Latin, Hebrew, Arabic and an emoji beyond 16 bits are present; the Chinese character below
    // is not, so HasChar can't just answer yes.
    for (uint32_t code : {0x41u, 0x5D0u, 0x627u, 0x1F600u})
        EXPECT_TRUE(sans->HasChar(code)) << std::hex << code;
    EXPECT_FALSE(sans->HasChar(0x6F22));
    // The edges of every range are inside, the code after a range is not.
    for (const auto& range : sans->charRanges) {
        EXPECT_TRUE(sans->HasChar(range.first));
        EXPECT_TRUE(sans->HasChar(range.second));
        // Ranges include both ends, and neighbours must be merged: if one ended at 0x5A and the
        // next began at 0x5B, this would fail.
        EXPECT_FALSE(sans->HasChar(range.second + 1));
    }
}

TEST(FontFace, KeysAreHexDigestAndFaceIndexAndStableAcrossScans) {
    TempFolder folder;
    folder.Add(texttest::kDejaVuSans);
    folder.Add(texttest::kNotoCjk);
    FontArray first = ScanFontFolder(folder.path, {});
    FontArray second = ScanFontFolder(folder.path, {});
    // Faces are compared by position below, so both scans must also give them in the same order.
    ASSERT_EQ(first.size(), second.size());
    const std::regex form("[0-9A-F]{32}V[0-9]+");
    for (size_t i = 0; i < first.size(); ++i) {
        const std::string key = first[i]->Key();
        EXPECT_TRUE(std::regex_match(key, form)) << key;
        EXPECT_EQ(key, "" + first[i]->Key());
        EXPECT_EQ(key, second[i]->Key());
        // Position 33 is just past the 32 hex digits and the V, leaving the decimal index.
        EXPECT_EQ(key.substr(33), std::to_string(first[i]->faceIndex));
    }
    auto* cjkThird = const_cast<ICharFont*>(ByFile(first, "NotoSansCJK-Regular.ttc", 2));
    ASSERT_NE(cjkThird, nullptr);
    // The face opened at index 2 of the collection also reports 2, so its key ends in "V2" and
    // differs from its siblings' keys.
    EXPECT_EQ(cjkThird->faceIndex, 2);
    EXPECT_EQ(cjkThird->Key().substr(32), "V2");
}

TEST(FontFace, StyleNameWeightTable) {
    struct Case {
        const char* style;
        int before;
        int after;
    } cases[] = {
        {"ExtraLight", 400, 200}, {"extralight", 150, 150}, {"Bold", 600, 700}, {"BOLD", 800, 800},
        {"Black", 400, 900},      {"Thin", 250, 100},       {"Book", 380, 380}, {"Regular", 500, 400},
    };
    // A style name moves the weight only in its own direction: "ExtraLight" lowers 400 to 200 but
    // leaves 150, and "BOLD" leaves 800 while "Bold" raises 600 to 700. "Regular" pulls 500 back
    // to 400, and "Book" changes nothing.
    for (const Case& c : cases) {
        ICharFont face;
        face.styleName = c.style;
        face.weight = c.before;
        face.ApplyStyleNameWeight();
        EXPECT_EQ(face.weight, c.after) << c.style << " " << c.before;
    }
}

TEST(FontNames, PickNameForLanguage) {
    const NamePairs chinese = {
        {"Name EN", "en"}, {"Name TW", "zh-tw"}, {"Name CN", "zh-cn"}, {"Name HK", "zh-hk"}};
    const NamePairs traditional = {{"Name EN", "en"}, {"Name TW", "zh-tw"}, {"Name JA", "ja"}};
    const NamePairs european = {{"Name EN", "en"}, {"Name DE", "de"}};
    struct Case {
        const NamePairs* pairs;
        const char* tag;
        const char* expected;
    } cases[] = {
        {&chinese, "zh-hans", "Name CN"},     {&chinese, "zh-hant", "Name HK"},
        {&traditional, "zh-hant", "Name TW"}, {&chinese, "zh-cn", "Name CN"},
        {&european, "fr", "Name DE"},         {&european, "de-at", "Name DE"},
        {&european, "", "Name EN"},           {&chinese, "ja", "Name HK"},
    };
    // Script tags map to regions: zh-hans takes zh-cn, and zh-hant takes zh-hk, or zh-tw when
    // there is no zh-hk. A language that is absent gets the last pair, so "fr" gives "Name DE" and
    // "ja" gives "Name HK", while an empty tag gives the English name.
    for (const Case& c : cases) EXPECT_EQ(PickNameForLanguage(*c.pairs, c.tag), c.expected) << c.tag;
    // No pairs give an empty string, and a single pair is used whatever its language.
    EXPECT_EQ(PickNameForLanguage({}, "en"), "");
    EXPECT_EQ(PickNameForLanguage({{"Only", "de"}}, "en"), "Only");
}

TEST(FontNames, LocalizeTreatsZhAsZhCnAndComposesMissingNames) {
    struct Case {
        const char* tag;
        const char* display;
        const char* family;
    } cases[] = {
        {"zh", "Full CN", "Family CN"},
        {"ZH", "Full CN", "Family CN"},
        {"zh-hant", "Full TW", "Family TW"},
        {"en", "Full EN", "Family EN"},
    };
    for (const Case& c : cases) {
        // A new face for each case, so names set by one tag can't pass for the result of the next.
        ICharFont face;
        face.familyName = "Family";
        face.styleName = "Bold";
        face.names = std::make_unique<FontNames>();
        face.names->fullNames = {{"Full EN", "en"}, {"Full CN", "zh-cn"}, {"Full TW", "zh-tw"}};
        face.names->familyNames = {{"Family EN", "en"}, {"Family CN", "zh-cn"}, {"Family TW", "zh-tw"}};
        face.Localize(c.tag);
        EXPECT_EQ(face.displayName, c.display) << c.tag;
        EXPECT_EQ(face.localFamily, c.family) << c.tag;
        // No localized style names were filled in, so the style stays the face's own for every
        // tag.
        EXPECT_EQ(face.localStyle, "Bold") << c.tag;
    }
    // Without full names the FreeType family and style make the display name.
    ICharFont noFull;
    noFull.familyName = "Family";
    noFull.styleName = "Bold";
    noFull.names = std::make_unique<FontNames>();
    noFull.Localize("en");
    // Family and style are joined with one space.
    EXPECT_EQ(noFull.displayName, "Family Bold");
    ICharFont nameless;
    nameless.Localize("en");
    // With neither names nor family and style, a fixed text is used, so a list never shows a blank
    // entry.
    EXPECT_EQ(nameless.displayName, "Undef Name");
}
