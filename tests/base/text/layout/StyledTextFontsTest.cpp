#include <gtest/gtest.h>

#include "tests/base/text/layout/LayoutTestSupport.h"
#include "src/base/text/StyledText.h"

using namespace brevanti;
using namespace texttest;

// With the font list filled, stored text refers to faces by key and by family and style.
TEST(StyledTextFonts, FaceKeysAndFamiliesResolveToListFaces) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    ICharFont* bold = LayoutFont("DejaVuSans-Bold.ttf");
    StyledText text = Styled(U"ab", sans);
    text[1].font = bold;
    const std::string stored = FormatStyledText(text);
    EXPECT_NE(stored.find("\\fi" + sans->faceKey), std::string::npos) << stored;
    const StyledText parsed = ParseStyledText(stored);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].font, sans);
    EXPECT_EQ(parsed[1].font, bold);

    struct Case {
        const char* stored;
        ICharFont* font;
    } cases[] = {
        {"@{\\fnDejaVu Sans#bold}x", bold},
        {"@{\\fndejavu serif}x", LayoutFont("DejaVuSerif.ttf")},
        {"@{\\fnArial\\fs300\\fc#FF000000}Text Here", FontList::Instance().DefaultFont()},
        {"@{\\fiFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFV0}x", FontList::Instance().DefaultFont()},
    };
    for (const Case& c : cases) {
        const StyledText result = ParseStyledText(c.stored);
        ASSERT_FALSE(result.empty()) << c.stored;
        EXPECT_EQ(result[0].font, c.font) << c.stored;
    }
    ASSERT_NE(FontList::Instance().DefaultFont(), nullptr);
    // The face with the most glyphs is the default: the CJK collection.
    EXPECT_EQ(FontList::Instance().DefaultFont()->familyName.rfind("Noto Sans", 0), 0u);
}
