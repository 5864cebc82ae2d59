// Real strings through the renderer and the colour layer: reference PNGs for a person to look at,
// ink inside the renderer's glyph rectangles, every rectangle inked, and rectangles that follow
// HarfBuzz's own pen positions.

#include <gtest/gtest.h>

#include <filesystem>

#include <QImage>
#include <QPainter>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include "TextStyleFixture.h"
#include "src/model/effectmodel/Attribute/TitleData.h"
#include "src/effects/titles/TextBaseInfo/TextBaseInfoEffect.h"
#include "src/effects/titles/TextBkgrd/TextBkgrdEffect.h"
#include "src/effects/titles/TextChar/TextCharEffect.h"
#include "src/base/text/StyledText.h"
#include "src/effects/textrender/TextCanvasRenderer.h"

using namespace texteffecttest;

namespace {

// An existing folder is accepted, so each save can call this again. A folder that cannot be made
// throws, which fails the test at that point.
std::string OutputFolder() {
    const std::string folder = std::string(PM_TEST_OUTPUT_DIR) + "/text";
    std::filesystem::create_directories(folder);
    return folder;
}

// One row of the sample table. The name doubles as the PNG's base name and the label in failure
// messages. The direction goes unchanged to SetText: the rows use 1 for Latin, CJK and emoji, 0
// for Hebrew and Arabic, and 3 for the vertical row.
struct Sample {
    const char* name;
    std::u32string text;
    const char* font;
    int direction;
};

// Draws the text with the renderer and a main colour layer on a transparent canvas.
QImage Render(TextCanvasRenderer& renderer, const brevanti::StyledText& text, int direction,
              TextChildEffect& layer, QSize size = QSize(1200, 600)) {
    // Sizes, text and transforms are set before Update, and the tests then read TextRect and
    // GlyphPaths from the same renderer. Those results describe the picture returned here until
    // the renderer is given another text, so they have to be fetched after the Render call they
    // belong to.
    renderer.SetPosition(0.5f, 0.5f);
    renderer.SetSizes(size, size, size);
    renderer.SetText(text, direction, 0, 0, 0);
    renderer.UpdateTransforms();
    renderer.Update();
    // On a transparent premultiplied canvas a pixel's alpha is the ink coverage, which is what the
    // stray ink test measures.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    TextDrawContext context{TimeKey(0.0), &renderer, &painter};
    layer.UpdateAtTime(TimeKey(0.0));
    layer.Draw(context);
    return image;
}

class RealStrings : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<FakeTextHost>(std::vector<StyleItem>{
            {"r",
             StyleJson(
                 "u-r", "r",
                 R"({"type":"title","content":"x"},{"type":"titleattr"},{"type":"titlecols","main":true},)"
                 R"({"type":"titlecols","ctype":1,"gradient":"[#FFFF0000-0.0,#FF0000FF-1.0]","offx":0,"offy":0},)"
                 R"({"type":"titlebkgd","color":"#FF303060","raduis":20,"scalex":1.2,"scaley":1.4})")}});
        // Init fills the host's plug-in map, and MakeTitle returns null for a name that is not in
        // it, so the order matters. A failed assertion in SetUp keeps the test body from running
        // on null layers.
        ASSERT_NE(host->Init(), nullptr);
        title = host->MakeTitle("r");
        ASSERT_TRUE(title);
        children = title->GetChildEffects();
        // The layers are picked by position, and the children do not line up with the style's
        // options: five options give six children. The main colours are option 2 counted from zero
        // but child 3, the gradient is child 4 and the plate child 5. The count and the casts
        // catch a change in that layout.
        ASSERT_EQ(children.size(), 6u);
        mainLayer = std::dynamic_pointer_cast<TextCharEffect>(children[3]);
        gradientLayer = std::dynamic_pointer_cast<TextCharEffect>(children[4]);
        plate = std::dynamic_pointer_cast<TextBkgrdEffect>(children[5]);
        ASSERT_TRUE(mainLayer && gradientLayer && plate);
    }
    // Members are destroyed in reverse order, so the host, which keeps the blocks a title gets its
    // duration from, has to stay declared before the title and its layers.
    std::unique_ptr<FakeTextHost> host;
    std::shared_ptr<TextMainEffect> title;
    std::vector<std::shared_ptr<Effect>> children;
    std::shared_ptr<TextCharEffect> mainLayer, gradientLayer;
    std::shared_ptr<TextBkgrdEffect> plate;
};

}  // namespace

// The check runs both ways: ink outside the rectangles means a glyph was drawn in the wrong place,
// and a rectangle without ink means a glyph was lost or its rectangle misplaced.
TEST_F(RealStrings, InkLiesInGlyphRectanglesAndEveryRectangleHasInk) {
    const Sample samples[] = {
        {"latin", U"Pixelmend Ágy", "DejaVuSans.ttf", 1},
        {"cjk", U"漢字かなカナ", "NotoSansCJK-Regular.ttc", 1},
        {"hebrew", U"שלום עולם", "DejaVuSans.ttf", 0},
        {"arabic", U"مرحبا بالعالم", "DejaVuSans.ttf", 0},
        {"emoji", U"Hi 😀 there", "DejaVuSans.ttf", 1},
        {"vertical", U"縦書き文字", "NotoSansCJK-Regular.ttc", 3},
        {"two_lines", U"First line\nSecond", "DejaVuSerif.ttf", 1},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        auto* font = texttest::LayoutFont(sample.font);
        ASSERT_NE(font, nullptr);
        auto text = texttest::Styled(sample.text, font, 72);
        TextCanvasRenderer renderer;
        mainLayer->ApplyTextColors(TitleData(), "");
        const QImage image = Render(renderer, text, sample.direction, *mainLayer);
        image.save(QString::fromStdString(OutputFolder() + "/" + sample.name + ".png"));
        ASSERT_FALSE(renderer.IsEmpty());
        // Glyph rectangles are relative to the text rectangle's corner, so they are moved by it
        // before being compared with canvas pixels. Two pixels are added on each side for
        // antialiased edges: 10 to 30 becomes 8 to 32.
        const QPointF origin = renderer.TextRect().topLeft();
        std::vector<QRectF> rects;
        for (const auto& glyph : renderer.GlyphPaths()) {
            if (glyph.path.isEmpty()) continue;  // colour bitmaps (emoji) have no outline to draw
            rects.push_back(QRectF(QPointF(glyph.left, glyph.top), QPointF(glyph.right, glyph.bottom))
                                .translated(origin)
                                .adjusted(-2, -2, 2, 2));
        }
        // With no rectangles and a blank picture both checks below would pass without testing
        // anything.
        ASSERT_FALSE(rects.empty());
        int stray = 0;
        std::vector<int> inkPerRect(rects.size(), 0);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Pixels below about a quarter coverage are faint edge smoothing and do not count
                // as ink.
                if (qAlpha(image.pixel(x, y)) < 64) continue;
                bool inside = false;
                for (size_t r = 0; r < rects.size(); ++r) {
                    // The pixel's centre is tested. Where rectangles overlap, as with kerned or
                    // joined letters, one pixel counts for each of them, so the loop must not stop
                    // at the first match.
                    if (rects[r].contains(QPointF(x + 0.5, y + 0.5))) {
                        inside = true;
                        ++inkPerRect[r];
                    }
                }
                stray += inside ? 0 : 1;
            }
        }
        EXPECT_EQ(stray, 0);
        for (size_t r = 0; r < rects.size(); ++r) EXPECT_GT(inkPerRect[r], 0) << "glyph " << r;
    }
}

// Shapes the same string separately with HarfBuzz and compares where each glyph's ink starts. The
// string has pairs that are commonly kerned (AV, To) and an ffi that a font may join, so plain
// advance widths would not be enough.
TEST_F(RealStrings, RectanglesFollowHarfBuzzPenPositions) {
    auto* font = texttest::LayoutFont("DejaVuSans.ttf");
    const std::u32string codes = U"Wave To AVA office";
    const int size = 64;
    TextCanvasRenderer renderer;
    renderer.SetPosition(0.5f, 0.5f);
    renderer.SetSizes(QSizeF(1600, 400), QSizeF(1600, 400), QSizeF(1600, 400));
    renderer.SetText(texttest::Styled(codes, font, size), 1, 0, 0, 0);
    renderer.UpdateTransforms();
    renderer.Update();

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, PM_FONT_DEJAVU_SANS, 0, &face), 0);
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: 64 * 64 = 4096 gives a
    // 64 pixel em, the size the renderer was given.
    FT_Set_Char_Size(face, size * 64, size * 64, 72, 72);
    hb_font_t* hbFont = hb_ft_font_create_referenced(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(codes.data()),
                        static_cast<int>(codes.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(hbFont, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<double> inkLeft;
    double pen = 0;
    for (unsigned i = 0; i < count; ++i) {
        // After shaping, codepoint holds a glyph index, not a character. Each load overwrites
        // face->glyph, so the bearing is read before the next one.
        FT_Load_Glyph(face, infos[i].codepoint, FT_LOAD_NO_BITMAP);
        // Ink starts at the pen plus the shaping offset plus the glyph's left bearing, all in 1/64
        // pixel: pen 40, offset 0 and bearing 128 give 42.
        inkLeft.push_back(pen + positions[i].x_offset / 64.0 + face->glyph->metrics.horiBearingX / 64.0);
        pen += positions[i].x_advance / 64.0;
    }
    const auto& glyphs = renderer.GlyphPaths();
    ASSERT_EQ(glyphs.size(), count);
    for (unsigned i = 0; i < count; ++i) {
        if (glyphs[i].path.isEmpty()) continue;  // spaces
        // Subtracting the first glyph's position removes the unknown line origin, so only spacing
        // is compared. Glyph 0 is the W, which has an outline to measure.
        EXPECT_NEAR(glyphs[i].rectX - glyphs[0].rectX, inkLeft[i] - inkLeft[0], 2.0) << "glyph " << i;
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(hbFont);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST_F(RealStrings, StylesGradientBorderShadowAndPlatePictures) {
    auto* font = texttest::LayoutFont("DejaVuSans.ttf");
    auto text = texttest::Styled(U"Bold Italic Under", font, 72);
    // Indices follow the string: 0 to 3 is Bold, 5 to 10 Italic and 12 to 16 Under, with the
    // spaces at 4 and 11 left plain.
    for (size_t i = 0; i < 4; ++i) text[i].bold = true;
    for (size_t i = 5; i < 11; ++i) text[i].italic = true;
    for (size_t i = 12; i < text.size(); ++i) {
        text[i].underline = true;
        text[i].color = i % 2 ? 0xFFFF8000 : 0xFF00C0FF;
    }
    TextCanvasRenderer renderer;
    mainLayer->ApplyTextColors(TitleData(), "");
    Render(renderer, text, 1, *mainLayer).save(QString::fromStdString(OutputFolder() + "/styles.png"));
    ASSERT_FALSE(renderer.IsEmpty());

    // The gradient layer paints red at the line's left and blue at its right.
    const QImage gradient = Render(renderer, texttest::Styled(U"HHHHHHHHHH", font, 96), 1, *gradientLayer);
    gradient.save(QString::fromStdString(OutputFolder() + "/gradient.png"));
    const auto& glyphs = renderer.GlyphPaths();
    const QPointF origin = renderer.TextRect().topLeft();
    auto sampleStem = [&](const GlyphPathRecord& glyph) {
        // The left stem of an H, halfway down.
        const int x = static_cast<int>(origin.x() + glyph.rectX + glyph.rectW * 0.12);
        const int y = static_cast<int>(origin.y() + glyph.rectY + glyph.rectH * 0.5);
        return gradient.pixel(x, y);
    };
    const QRgb first = sampleStem(glyphs.front()), last = sampleStem(glyphs.back());
    // The limits are loose because the samples sit inside the line, not at its ends. The last of
    // ten H stems lies about nine tenths along, where an even blend gives blue near 230 and red
    // near 25.
    EXPECT_GT(qRed(first), 180);
    EXPECT_LT(qBlue(first), 80);
    EXPECT_GT(qBlue(last), 180);
    EXPECT_LT(qRed(last), 80);

    // The plate goes under the text drawn before it.
    QImage picture(1200, 600, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is saved and its pixels are read.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, true);
        renderer.SetText(texttest::Styled(U"Plate under", font, 72), 1, 0, 0, 0);
        renderer.UpdateTransforms();
        renderer.Update();
        TextDrawContext context{TimeKey(0.0), &renderer, &painter};
        mainLayer->ApplyTextColors(TitleData(), "");
        mainLayer->Draw(context);
        plate->Draw(context);
    }
    picture.save(QString::fromStdString(OutputFolder() + "/plate.png"));
    const QRectF box = renderer.TextRect();
    // Ten pixels left of the text box there is no ink, but the plate must reach there because
    // scalex 1.2 makes it wider than the text. Its red is the 0x30 of the style's plate colour.
    const QRgb corner = picture.pixel(static_cast<int>(box.left() - 10), static_cast<int>(box.center().y()));
    EXPECT_EQ(qAlpha(corner), 255);
    EXPECT_EQ(qRed(corner), 0x30);
    const auto& g = renderer.GlyphPaths().front();
    // A tenth of the way into the P lies its stem. Plate colour alone would give red 48 here, so a
    // value above 200 shows the text was not covered.
    const QRgb ink = picture.pixel(static_cast<int>(box.left() + g.rectX + g.rectW * 0.1),
                                   static_cast<int>(box.top() + g.rectY + g.rectH * 0.5));
    EXPECT_GT(qRed(ink), 200);  // the white text stays on top
}
