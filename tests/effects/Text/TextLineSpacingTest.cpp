// Lines of a title drawn by the title effect on real GL, as a user types them: the rows of ink of
// each line (the columns of ink of each vertical column) are found in the picture, and the distance
// from one line to the next is compared with the font's own line spacing (FreeType's height at the
// size) as PIL reads it from the font file.

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "TextStyleFixture.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "tests/effects/EffectGLHarness.h"
#include "src/base/text/TextDirection.h"
#include "src/effects/textrender/TextCanvasRenderer.h"

using namespace texteffecttest;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// FreeType's line height (ascender + descender + line gap) of the face at a pixel size, read by PIL.
int PilLineHeight(const std::string& path, int faceIndex, int size) {
    std::string command(PM_PYTHON3);
    command +=
        " -c \"import sys; from PIL import ImageFont; "
        "print(ImageFont.truetype(sys.argv[1], int(sys.argv[2]), index=int(sys.argv[3])).font.height)\" '";
    command += path;
    command += "' ";
    command += std::to_string(size) + " " + std::to_string(faceIndex);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[64] = {0};
    const std::string out = fgets(buffer, sizeof(buffer), pipe) ? buffer : "";
    pclose(pipe);
    int height = -1;
    std::istringstream(out) >> height;
    return height;
}

// A run of picture rows (top down) that hold ink, between rows without any.
struct Band {
    int top = 0, bottom = 0;  // bottom inclusive
};

std::vector<Band> InkBands(const RgbaPicture& picture) {
    std::vector<Band> bands;
    bool inBand = false;
    for (int top = 0; top < picture.height; ++top) {
        const int row = picture.height - 1 - top;  // picture rows run up
        bool ink = false;
        for (int x = 0; x < picture.width && !ink; ++x) ink = picture.At(x, row)[0] > 0;
        if (ink && !inBand) bands.push_back({top, top});
        if (ink) bands.back().bottom = top;
        inBand = ink;
    }
    return bands;
}

// A run of picture columns (left to right) that hold ink, between columns without any.
struct Span {
    int left = 0, right = 0;  // right inclusive
};

std::vector<Span> InkColumns(const RgbaPicture& picture) {
    std::vector<Span> spans;
    bool inSpan = false;
    for (int x = 0; x < picture.width; ++x) {
        bool ink = false;
        for (int row = 0; row < picture.height && !ink; ++row) ink = picture.At(x, row)[0] > 0;
        if (ink && !inSpan) spans.push_back({x, x});
        if (ink) spans.back().right = x;
        inSpan = ink;
    }
    return spans;
}

struct Case {
    const char* font;  // file of the fixture folder
    int size;
    int lineSpacing;
    std::vector<std::string> lines;  // an empty string is an empty line
    int direction = brevanti::DirectionAuto;
};

std::string Content(const brevanti::ICharFont& font, int size, const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\\n" : "") + lines[i];
    // Key() only fills the face's cached key.
    const std::string key = const_cast<brevanti::ICharFont&>(font).Key();
    return "@{\\\\fi" + key + "\\\\fs" + std::to_string(size) + "\\\\fc#FFFFFFFF}" + text;
}

class TextLineSpacingGL : public EffectGLTest {
protected:
    void SetUp() override {
        EffectGLTest::SetUp();
        info->renderSize = {kWidth, kHeight};
        info->outputSize = {kWidth, kHeight};
    }

    // The title drawn over a black 1920 x 1080 picture (one canvas unit to a pixel); its text frame.
    RgbaPicture Draw(const Case& c, const std::string& name, QRectF& frame) {
        const brevanti::ICharFont* font = texttest::LayoutFont(c.font);
        if (!font) return {};
        const std::string options = R"({"type":"title","content":")" + Content(*font, c.size, c.lines) +
                                    R"("},{"type":"titleattr","posx":0.5,"posy":0.5,"ls":)" +
                                    std::to_string(c.lineSpacing) + R"(,"dir":)" +
                                    std::to_string(c.direction) + R"(},{"type":"titlecols","main":true})";
        FakeTextHost host({{"lines", StyleJson("u-lines", "lines", options)}});
        if (!host.Init()) return {};
        auto title = host.MakeTitle("lines");
        if (!title) return {};
        RgbaPicture black(kWidth, kHeight);
        for (size_t i = 3; i < black.pixels.size(); i += 4) black.pixels[i] = 255;
        auto input = Upload(black);
        auto output = EmptyFrame(kWidth, kHeight);
        if (!input || !output || !title->filter(info, nullptr, {input}, output)) return {};
        frame = title->Renderer().TextRect();
        const RgbaPicture result = ReadBack(output);
        SavePng(result, name);
        return result;
    }
};

}  // namespace

TEST_F(TextLineSpacingGL, LinesStandAtTheFontsLineSpacingAndTheBlockStaysCentred) {
    const Case cases[] = {
        {"DejaVuSans.ttf", 120, 0, {"Hxg", "Hxg", "Hxg"}},
        {"DejaVuSerif.ttf", 64, 0, {"Hxg", "Hxg"}},
        {"NotoSansCJK-Regular.ttc", 90, 0, {"Hxg", "Hxg", "Hxg"}},
        // The line-spacing setting adds its pixels to the font's spacing.
        {"DejaVuSans.ttf", 80, 30, {"Hxg", "Hxg", "Hxg"}},
        // An empty line is one line of the font high.
        {"DejaVuSans.ttf", 100, 0, {"Hxg", "", "Hxg"}},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(std::string(c.font) + " size " + std::to_string(c.size) + " spacing " +
                     std::to_string(c.lineSpacing) + " lines " + std::to_string(c.lines.size()));
        const std::string path = texttest::LayoutFont(c.font) ? texttest::LayoutFont(c.font)->path : "";
        const int natural = PilLineHeight(path, 0, c.size);
        ASSERT_GT(natural, c.size) << "PIL could not read " << path;
        QRectF frame;
        const RgbaPicture picture = Draw(c, "text_line_spacing_" + std::to_string(n), frame);
        ASSERT_EQ(picture.width, kWidth);

        std::vector<int> inked;  // the line numbers that hold ink
        for (size_t i = 0; i < c.lines.size(); ++i)
            if (!c.lines[i].empty()) inked.push_back(static_cast<int>(i));
        const std::vector<Band> bands = InkBands(picture);
        ASSERT_EQ(bands.size(), inked.size()) << "the lines' ink runs together";
        const double pitch = natural + c.lineSpacing;
        for (size_t k = 1; k < bands.size(); ++k) {
            // Same glyphs on every line: their tops lie one baseline distance apart.
            const int lines = inked[k] - inked[k - 1];
            EXPECT_NEAR(bands[k].top - bands[k - 1].top, lines * pitch, 2.0 * lines) << "line " << inked[k];
            EXPECT_GE(bands[k].top - bands[k - 1].bottom - 1, 0.1 * c.size) << "gap above line " << inked[k];
        }
        // The frame holds the ink with its margin, and the block of lines is centred on the position.
        const double inkTop = bands.front().top, inkBottom = bands.back().bottom + 1;
        EXPECT_LE(frame.top(), inkTop);
        EXPECT_GE(frame.bottom(), inkBottom);
        EXPECT_NEAR(frame.height(), inkBottom - inkTop + 4, 3.0);
        EXPECT_NEAR((inkTop + inkBottom) / 2, kHeight / 2.0, 2.0);
    }
}

TEST_F(TextLineSpacingGL, OneLineKeepsItsPlaceAndFrame) {
    const Case cases[] = {
        {"DejaVuSans.ttf", 120, 0, {"Hxg"}},
        {"DejaVuSerif.ttf", 64, 40, {"Title"}},
        {"NotoSansCJK-Regular.ttc", 90, 0, {"Hxg"}},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(std::string(c.font) + " size " + std::to_string(c.size));
        QRectF frame;
        const RgbaPicture picture = Draw(c, "text_one_line_" + std::to_string(n), frame);
        ASSERT_EQ(picture.width, kWidth);
        const std::vector<Band> bands = InkBands(picture);
        ASSERT_EQ(bands.size(), 1u);
        // The frame is the line's ink with two pixels either side, centred on the position.
        const double inkTop = bands[0].top, inkBottom = bands[0].bottom + 1;
        EXPECT_NEAR(frame.top(), inkTop - 2, 1.5);
        EXPECT_NEAR(frame.bottom(), inkBottom + 2, 1.5);
        EXPECT_NEAR((inkTop + inkBottom) / 2, kHeight / 2.0, 1.5);
    }
}

// Columns of a vertical title, right to left from the first line: upright CJK and sideways Latin.
TEST_F(TextLineSpacingGL, ColumnsStandAtTheFontsLineSpacingAndHoldTheirInkApart) {
    using brevanti::DirectionT2B;
    using brevanti::DirectionT2BSideways;
    const std::string kanji = "\u6F22\u5B57", kana = "\u304B\u306A";
    const Case cases[] = {
        {"NotoSansCJK-Regular.ttc", 36, 0, {kanji, kanji, kanji}, DirectionT2B},
        {"NotoSansCJK-Regular.ttc", 90, 0, {kanji + kana, kanji + kana}, DirectionT2B},
        {"DejaVuSans.ttf", 30, 0, {"Hxg", "Hxg", "Hxg"}, DirectionT2BSideways},
        {"DejaVuSans.ttf", 64, 0, {"Hxg", "Hxg"}, DirectionT2BSideways},
        // The line-spacing setting adds its pixels to the font's spacing.
        {"DejaVuSans.ttf", 40, 25, {"Hxg", "Hxg"}, DirectionT2BSideways},
        // An empty line is one column of the font wide.
        {"NotoSansCJK-Regular.ttc", 48, 0, {kanji, "", kanji}, DirectionT2B},
        // As the trial found them: columns of different glyphs.
        {"DejaVuSans.ttf", 30, 0, {"Sideways", "runs"}, DirectionT2BSideways},
        {"NotoSansCJK-Regular.ttc", 36, 0, {kanji + "\u3068", kana, kanji}, DirectionT2B},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(std::string(c.font) + " size " + std::to_string(c.size) + " spacing " +
                     std::to_string(c.lineSpacing) + " direction " + std::to_string(c.direction) + " lines " +
                     std::to_string(c.lines.size()));
        const std::string path = texttest::LayoutFont(c.font) ? texttest::LayoutFont(c.font)->path : "";
        const int natural = PilLineHeight(path, 0, c.size);
        ASSERT_GT(natural, c.size) << "PIL could not read " << path;
        QRectF frame;
        const RgbaPicture picture = Draw(c, "text_column_spacing_" + std::to_string(n), frame);
        ASSERT_EQ(picture.width, kWidth);

        std::vector<int> inked;  // the line numbers that hold ink, leftmost column first
        for (size_t i = c.lines.size(); i-- > 0;)
            if (!c.lines[i].empty()) inked.push_back(static_cast<int>(i));
        const std::vector<Span> spans = InkColumns(picture);
        EXPECT_EQ(spans.size(), inked.size()) << "the columns' ink runs together";
        if (spans.size() != inked.size()) continue;
        bool sameGlyphs = true;
        for (const std::string& line : c.lines)
            sameGlyphs = sameGlyphs && (line.empty() || line == c.lines[0]);
        const double pitch = natural + c.lineSpacing;
        for (size_t k = 1; k < spans.size(); ++k) {
            const int lines = inked[k - 1] - inked[k];
            // Same glyphs in every column: their left edges lie one column pitch apart.
            if (sameGlyphs)
                EXPECT_NEAR(spans[k].left - spans[k - 1].left, lines * pitch, 2.0 * lines)
                    << "line " << inked[k];
            EXPECT_GE(spans[k].left - spans[k - 1].right - 1, 0.15 * c.size)
                << "gap left of line " << inked[k];
        }
        // The frame holds the columns' ink (the layout's margins put it up to 2 pixels beyond).
        EXPECT_GE(spans.front().left, frame.left() - 3);
        EXPECT_LE(spans.back().right + 1, frame.right() + 3);
    }
}

TEST_F(TextLineSpacingGL, OneColumnKeepsItsPlaceAndFrame) {
    const Case cases[] = {
        {"NotoSansCJK-Regular.ttc", 36, 0, {"\u6F22\u5B57\u3068"}, brevanti::DirectionT2B},
        {"NotoSansCJK-Regular.ttc", 90, 20, {"\u6F22\u5B57"}, brevanti::DirectionT2B},
        {"DejaVuSans.ttf", 30, 0, {"Sideways"}, brevanti::DirectionT2BSideways},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(std::string(c.font) + " size " + std::to_string(c.size));
        QRectF frame;
        const RgbaPicture picture = Draw(c, "text_one_column_" + std::to_string(n), frame);
        ASSERT_EQ(picture.width, kWidth);
        const std::vector<Span> spans = InkColumns(picture);
        ASSERT_EQ(spans.size(), 1u);
        // The frame is the column's ink with the layout's margins (a sideways run keeps a line's
        // 2 pixels either side), centred on the position; no line of the face is added to it.
        const double inkLeft = spans[0].left, inkRight = spans[0].right + 1;
        EXPECT_NEAR(frame.width(), inkRight - inkLeft, 5.0);
        EXPECT_NEAR((inkLeft + inkRight) / 2, kWidth / 2.0, 5.0);
    }
}
