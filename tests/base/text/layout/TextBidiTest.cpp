// Mixed-direction lines against libraqm, the layout engine under PIL's ImageFont in RAQM mode
// (FriBidi, HarfBuzz per run, runs in visual order): the glyphs of every line left to right with
// their pen positions, and the picture PIL draws of the line.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "tests/base/text/layout/GlyphPainting.h"
#include "tests/base/text/layout/LayoutTestSupport.h"
#include "tests/base/text/layout/ReferenceTools.h"
#include "src/base/text/TextDirection.h"
#include "src/base/text/TextLayout.h"

using namespace brevanti;
using namespace texttest;

namespace {

constexpr int kSize = 48;

struct PlacedGlyph {
    uint32_t id = 0;
    double pen = 0;    // pen position plus the glyph's own offset, along the line
    int fragment = 0;  // ours only: the index of its fragment in the line
};

const char* RaqmDirection(int direction) {
    if (direction == DirectionL2R) return "ltr";
    if (direction == DirectionR2L) return "rtl";
    return "auto";
}

std::string Name(const std::u32string& text, int direction) {
    return Utf32ToUtf8(text) + " (direction " + std::to_string(direction) + ")";
}

// libraqm's glyphs of one line, left to right.
std::vector<PlacedGlyph> RaqmGlyphs(const ICharFont& font, const std::u32string& line, int direction) {
    TempFolder folder;
    const ToolResult result =
        RunTool({PM_PYTHON3, PM_RAQM_LAYOUT_SCRIPT, "glyphs", font.path, std::to_string(kSize),
                 RaqmDirection(direction), WriteTextFile(folder, line, "line.txt")});
    EXPECT_EQ(result.exitCode, 0) << "libraqm reference failed (python3-pil, libraqm0): " << result.output;
    std::vector<PlacedGlyph> glyphs;
    std::istringstream in(result.output);
    PlacedGlyph glyph;
    while (in >> glyph.id >> glyph.pen) glyphs.push_back(glyph);
    return glyphs;
}

// Our glyphs of each line in the layout's order, which must be the visual order; `along` is x for
// horizontal layouts and y (the line turned sideways) otherwise.
std::vector<std::vector<PlacedGlyph>> OurLines(const TextLayoutBase& layout, bool sideways) {
    std::vector<std::vector<PlacedGlyph>> lines;
    for (const auto& line : layout.Lines()) {
        lines.emplace_back();
        for (size_t f = 0; f < line->fragments.size(); ++f) {
            for (const auto& glyph : line->fragments[f]->glyphs) {
                // The box starts at pen + offset + left bearing; sideways the line's x became y.
                const double edge =
                    sideways ? glyph->position.y + glyph->box.y : glyph->position.x + glyph->box.x;
                lines.back().push_back({glyph->glyphId, edge - glyph->bearing.x, static_cast<int>(f)});
            }
        }
    }
    return lines;
}

std::vector<std::u32string> SplitLines(const std::u32string& text) {
    std::vector<std::u32string> lines(1);
    for (char32_t c : text) {
        if (c == U'\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(c);
        }
    }
    return lines;
}

std::vector<uint32_t> Ids(const std::vector<PlacedGlyph>& glyphs) {
    std::vector<uint32_t> ids;
    for (const PlacedGlyph& glyph : glyphs) ids.push_back(glyph.id);
    return ids;
}

// Same glyphs in the same visual order, each within a pixel of libraqm's pen along the whole line:
// runs of one face and size go on from each other's pen as one run would, whatever split them
// (level or script).
void ExpectSameLine(const std::vector<PlacedGlyph>& ours, const std::vector<PlacedGlyph>& reference,
                    const std::string& name) {
    ASSERT_FALSE(reference.empty()) << name;
    ASSERT_EQ(Ids(ours), Ids(reference)) << name;
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i].pen, reference[i].pen, 1.0)
            << name << " glyph " << i << " of fragment " << ours[i].fragment;
}

// Dark pixels (below half grey) of a greyscale picture.
struct Ink {
    int width = 0, height = 0;
    std::vector<uint8_t> dark;
    bool At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && dark[static_cast<size_t>(y * width + x)];
    }
    bool Column(int x) const {
        for (int y = 0; y < height; ++y) {
            if (At(x, y)) return true;
        }
        return false;
    }
};

Ink InkOf(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    Ink ink;
    ink.width = grey.width();
    ink.height = grey.height();
    ink.dark.resize(static_cast<size_t>(ink.width * ink.height));
    for (int y = 0; y < ink.height; ++y) {
        for (int x = 0; x < ink.width; ++x)
            ink.dark[static_cast<size_t>(y * ink.width + x)] = grey.constScanLine(y)[x] < 128;
    }
    return ink;
}

// The words of a line picture: stretches of inked columns (left, right, top), cut where at least
// `gap` blank columns lie between them.
struct Word {
    int left = 0, right = 0, top = 0;
};

std::vector<Word> WordsOf(const Ink& ink, int gap) {
    std::vector<Word> words;
    int blank = gap;
    for (int x = 0; x < ink.width; ++x) {
        if (!ink.Column(x)) {
            ++blank;
            continue;
        }
        if (blank >= gap) words.push_back({x, x, ink.height});
        blank = 0;
        words.back().right = x;
    }
    for (Word& word : words) {
        for (int y = 0; y < ink.height && word.top == ink.height; ++y) {
            for (int x = word.left; x <= word.right; ++x) {
                if (ink.At(x, y)) {
                    word.top = std::min(word.top, y);
                    break;
                }
            }
        }
    }
    return words;
}

// The share of dark pixels of both words together that have no dark pixel of the other word within
// `reach` pixels, the words laid over each other at their left edges and the lines' ink tops.
double WordMismatch(const Ink& a, const Word& wa, int topA, const Ink& b, const Word& wb, int topB,
                    int reach) {
    const auto misses = [reach](const Ink& from, const Word& wf, int topF, const Ink& to, const Word& wt,
                                int topT, int& total) {
        int missed = 0;
        for (int y = 0; y < from.height; ++y) {
            for (int x = wf.left; x <= wf.right; ++x) {
                if (!from.At(x, y)) continue;
                ++total;
                bool near = false;
                for (int dy = -reach; dy <= reach && !near; ++dy) {
                    for (int dx = -reach; dx <= reach && !near; ++dx) {
                        const int tx = x - wf.left + wt.left + dx;
                        near = tx >= wt.left && tx <= wt.right && to.At(tx, y - topF + topT + dy);
                    }
                }
                missed += !near;
            }
        }
        return missed;
    };
    int total = 0;
    const int missed = misses(a, wa, topA, b, wb, topB, total) + misses(b, wb, topB, a, wa, topA, total);
    return total ? static_cast<double>(missed) / total : 1.0;
}

int InkTop(const std::vector<Word>& words) {
    int top = 1 << 20;
    for (const Word& word : words) top = std::min(top, word.top);
    return top;
}

}  // namespace

TEST(TextBidi, LinesReadInTheOrderOfLibraqm) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    const struct Case {
        std::u32string text;
        int direction;
    } cases[] = {
        // European digits after Arabic and Hebrew words keep their order.
        {U"\u0633\u0639\u0631 123", DirectionAuto},
        {U"\u05DE\u05D7\u05D9\u05E8 45", DirectionAuto},
        // A left-to-right paragraph: the Hebrew word and the number after it read right to left.
        {U"abc \u05E9\u05DC\u05D5\u05DD 12", DirectionAuto},
        // Brackets around a Latin word (mirrored in the right-to-left paragraph), a decimal number.
        {U"\u05E9\u05DC\u05D5\u05DD (abc) 3.5!", DirectionAuto},
        // Arabic-Indic digits, and a paragraph that opens with a number.
        {U"\u0645\u0631\u062D\u0628\u0627 world \u0661\u0662\u0663", DirectionAuto},
        {U"2024 \u0645\u0631\u062D\u0628\u0627", DirectionAuto},
        // The fixed directions set the paragraph's base direction; every run keeps its own.
        {U"\u0633\u0639\u0631 123", DirectionR2L},
        {U"abc \u05E9\u05DC\u05D5\u05DD 12", DirectionR2L},
        {U"Hello, world", DirectionR2L},
        {U"\u05E9\u05DC\u05D5\u05DD abc 7", DirectionL2R},
        // Every line is a paragraph of its own.
        {U"\u05E9\u05DC\u05D5\u05DD 12\nabc 3 \u05D0\u05D1", DirectionAuto},
    };
    for (const Case& c : cases) {
        const std::string name = Name(c.text, c.direction);
        const auto layout = CreateTextLayout(Styled(c.text, sans, kSize), c.direction, AlignStart, 0, 0);
        const auto ours = OurLines(*layout, false);
        const auto lines = SplitLines(c.text);
        ASSERT_EQ(ours.size(), lines.size()) << name;
        for (size_t i = 0; i < lines.size(); ++i)
            ExpectSameLine(ours[i], RaqmGlyphs(*sans, lines[i], c.direction),
                           name + " line " + std::to_string(i));
    }
}

// Sideways columns read down as the line would read across, glyph for glyph.
TEST(TextBidi, SidewaysColumnsReadInTheOrderOfLibraqm) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    for (const std::u32string& text :
         {std::u32string(U"\u0633\u0639\u0631 123"), std::u32string(U"abc \u05E9\u05DC\u05D5\u05DD 12")}) {
        const std::string name = Name(text, DirectionT2BSideways);
        const auto layout =
            CreateTextLayout(Styled(text, sans, kSize), DirectionT2BSideways, AlignStart, 0, 0);
        const auto ours = OurLines(*layout, true);
        ASSERT_EQ(ours.size(), 1u) << name;
        ExpectSameLine(ours[0], RaqmGlyphs(*sans, text, DirectionAuto), name);
    }
}

// What a person sees: our outlines drawn where the layout puts them against PIL's own drawing, the
// two lines laid over each other at their left ink edges, and the same words.
TEST(TextBidi, PicturesMatchPilWithRaqm) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    const std::u32string texts[] = {
        U"\u0633\u0639\u0631 123",
        U"\u05DE\u05D7\u05D9\u05E8 45",
        U"2024 \u0645\u0631\u062D\u0628\u0627",
        U"abc \u05E9\u05DC\u05D5\u05DD 12",
        U"\u0645\u0631\u062D\u0628\u0627 world \u0661\u0662\u0663",
        U"\u05E9\u05DC\u05D5\u05DD (abc) 3.5!",
    };
    std::filesystem::create_directories(PM_TEST_OUTPUT_DIR);
    TempFolder folder;
    int index = 0;
    for (const std::u32string& text : texts) {
        const std::string name = Utf32ToUtf8(text);
        const std::string theirsPath = folder.path + "/pil.png";
        const ToolResult result =
            RunTool({PM_PYTHON3, PM_RAQM_LAYOUT_SCRIPT, "render", sans->path, std::to_string(kSize), "auto",
                     WriteTextFile(folder, text, "line.txt"), theirsPath});
        ASSERT_EQ(result.exitCode, 0) << "PIL reference failed (python3-pil, libraqm0): " << result.output;
        const QImage theirs(QString::fromStdString(theirsPath));
        ASSERT_FALSE(theirs.isNull()) << name;

        const auto layout = CreateTextLayout(Styled(text, sans, kSize), DirectionAuto, AlignStart, 0, 0);
        QImage ours(static_cast<int>(std::ceil(layout->Size().x)) + 16,
                    static_cast<int>(std::ceil(layout->Size().y)) + 16, QImage::Format_Grayscale8);
        ours.fill(Qt::white);
        {
            QPainter painter(&ours);
            painter.setRenderHint(QPainter::Antialiasing);
            DrawLayout(painter, *layout, QPointF(8, 8));
        }
        // Words are cut at a quarter of the size of blank, wider than any gap inside a word here.
        const Ink ourInk = InkOf(ours), theirInk = InkOf(theirs);
        const std::vector<Word> ourWords = WordsOf(ourInk, kSize / 4),
                                theirWords = WordsOf(theirInk, kSize / 4);
        ASSERT_FALSE(ourWords.empty()) << name;
        ASSERT_FALSE(theirWords.empty()) << name;
        // Two pixels of reach absorb hinting (PIL hints, our outlines are unhinted).
        const double mismatch = WordMismatch(
            ourInk, {ourWords.front().left, ourWords.back().right, 0}, InkTop(ourWords), theirInk,
            {theirWords.front().left, theirWords.back().right, 0}, InkTop(theirWords), 2);
        EXPECT_EQ(ourWords.size(), theirWords.size()) << name;
        EXPECT_LT(mismatch, 0.02) << name;
        const std::string stem = PM_TEST_OUTPUT_DIR "/text_bidi_" + std::to_string(index++);
        std::filesystem::remove(stem + "_ours.png");
        std::filesystem::remove(stem + "_pil.png");
        if (mismatch >= 0.02) {
            ours.save(QString::fromStdString(stem + "_ours.png"));
            theirs.save(QString::fromStdString(stem + "_pil.png"));
        }
    }
}
