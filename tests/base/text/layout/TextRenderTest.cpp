/*
 * Checks the outlines of laid-out glyphs by painting them. The first test fills each outline with
 * Qt and compares it pixel by pixel with the bitmap FreeType renders for the same glyph id at the
 * same size. The second lays out samples in several scripts and directions, arranges them in
 * columns on one picture, checks that each left dark pixels in its box and saves the picture. In
 * both, the painter lives in an inner block so that it has finished before the pixels are read.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>

#include "tests/base/text/layout/GlyphPainting.h"
#include "tests/base/text/layout/LayoutTestSupport.h"
#include "src/base/text/FreeTypeLibrary.h"
#include "src/base/text/TextDirection.h"
#include "src/base/text/TextLayout.h"

using namespace brevanti;
using namespace texttest;

// Outlines filled at their boxes cover what FreeType itself renders for each glyph.
TEST(TextRender, OutlinesCoverFreeTypeRendering) {
    struct Case {
        const char* file;
        std::u32string text;
    } cases[] = {
        {"DejaVuSans.ttf", U"AVATAR Wave"},
        {"DejaVuSans.ttf", U"\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627"},
        {"NotoSansCJK-Regular.ttc", U"\u6F22\u5B57\u3068\u304B\u306A"},
    };
    const int size = 48;
    FreeTypeLibrary library;
    for (const Case& c : cases) {
        ICharFont* font = LayoutFont(c.file);
        const auto layout = CreateTextLayout(Styled(c.text, font, size), DirectionAuto, AlignStart, 0, 0);
        FT_Face face = library.OpenFace(font->path, font->faceIndex);
        ASSERT_NE(face, nullptr);
        // The face gets the size the text was laid out with; at another size neither the bearings
        // nor the bitmaps could match.
        SetFaceCharSize(face, size);
        for (const GlyphItem* glyph : layout->Glyphs()) {
            // Glyphs such as spaces have nothing to fill, and a box under one pixel gives no area
            // to compare.
            if (!glyph->HasOutline() || glyph->box.w < 1 || glyph->box.h < 1) continue;
            ASSERT_EQ(FT_Load_Glyph(face, glyph->glyphId, FT_LOAD_NO_BITMAP), 0);
            ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            // Equal bearings mean that the bitmap and the glyph box start at the same pixel, so
            // the two images can be compared without shifting one of them.
            ASSERT_EQ(face->glyph->bitmap_left, static_cast<int>(glyph->bearing.x));
            ASSERT_EQ(face->glyph->bitmap_top, static_cast<int>(glyph->bearing.y));
            // The canvas takes the size of FreeType's bitmap, so one x and y address the same
            // pixel in both.
            QImage filled(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows),
                          QImage::Format_Grayscale8);
            filled.fill(0);
            {
                QPainter painter(&filled);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.fillPath(GlyphPath(*glyph), Qt::white);
            }
            int both = 0, either = 0;
            for (unsigned y = 0; y < bitmap.rows; ++y) {
                for (unsigned x = 0; x < bitmap.width; ++x) {
                    const bool ours = filled.constScanLine(static_cast<int>(y))[x] >= 128;
                    // Rows are stepped by pitch, the bytes per row, which can be larger than the
                    // width. A pixel counts as covered from 128 of 255, about half.
                    const bool theirs = bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x] >= 128;
                    both += ours && theirs;
                    either += ours || theirs;
                }
            }
            ASSERT_GT(either, 0);
            // The ratio is the shared area over the combined area: 180 pixels in both out of 200
            // in either gives 0.9 and just passes. Ink missing from the outline and ink added to
            // it both lower the ratio.
            EXPECT_GE(static_cast<double>(both) / either, 0.9) << c.file << " glyph " << glyph->glyphId;
        }
        library.CloseFace(face);
    }
}

// A picture for a person to look at; every sample must put ink in its box.
TEST(TextRender, WritesSamplePicture) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    ICharFont* cjk = LayoutFont("NotoSansCJK-Regular.ttc");
    struct Sample {
        StyledText text;
        int direction;
        int alignment;
    };
    std::vector<Sample> samples = {
        {Styled(U"AVATAR Wave", sans, 40), DirectionAuto, AlignStart},
        {Styled(U"\u6F22\u5B57\u3068\u304B\u306A", cjk, 40), DirectionAuto, AlignStart},
        {Styled(U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", sans, 40), DirectionAuto, AlignStart},
        {Styled(U"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", sans, 40),
         DirectionAuto, AlignStart},
        {Styled(U"Hello \u05E9\u05DC\u05D5\u05DD \U0001F600", sans, 40), DirectionAuto, AlignStart},
        {Styled(U"\u0633\u0639\u0631 123 \u2014 \u05DE\u05D7\u05D9\u05E8 45", sans, 40), DirectionAuto,
         AlignStart},
        {Styled(U"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 abc (12)", sans, 40), DirectionAuto,
         AlignStart},
        {Styled(U"\u6F22\u5B57\u3068\n\u304B\u306A", cjk, 36), DirectionT2B, AlignStart},
        {Styled(U"Sideways\nruns", sans, 30), DirectionT2BSideways, AlignStart},
        {Styled(U"A paragraph of text,\ncentred line by line,\nwith a bold word.", sans, 24), DirectionAuto,
         AlignCentre},
    };
    // Characters 37 to 40 are the second "line" of the middle row, counting the line break at
    // index 20 as a character.
    for (size_t i = 37; i < 41; ++i) samples.back().text[i].bold = true;
    samples.back().text[2].underline = true;

    std::vector<std::unique_ptr<TextLayoutBase>> layouts;
    std::vector<QRect> boxes;
    int y = 10, x = 10, columnWidth = 0;
    for (const Sample& sample : samples) {
        layouts.push_back(CreateTextLayout(sample.text, sample.direction, sample.alignment, 0, 0));
        const PointF size = layouts.back()->Size();
        // A sample that would reach below 520 starts a new column, 30 pixels to the right of the
        // widest box in the current one.
        if (y + size.y > 520) {
            x += columnWidth + 30;
            y = 10;
            columnWidth = 0;
        }
        boxes.emplace_back(x, y, static_cast<int>(std::ceil(size.x)), static_cast<int>(std::ceil(size.y)));
        columnWidth = std::max(columnWidth, boxes.back().width());
        y += boxes.back().height() + 20;
    }
    QImage picture(x + columnWidth + 10, 540, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        for (size_t i = 0; i < layouts.size(); ++i) {
            painter.setPen(QColor(200, 200, 255));
            // The frame lies just outside the box, and its pale blue has a grey value of about
            // 208, so it adds nothing to the ink counted below.
            painter.drawRect(boxes[i].adjusted(-2, -2, 1, 1));
            DrawLayout(painter, *layouts[i], boxes[i].topLeft());
        }
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        int ink = 0;
        // QRect's bottom and right are the last pixels inside the rectangle, hence the inclusive
        // bounds.
        for (int py = boxes[i].top(); py <= boxes[i].bottom(); ++py) {
            for (int px = boxes[i].left(); px <= boxes[i].right(); ++px)
                ink += qGray(picture.pixel(px, py)) < 100;
        }
        EXPECT_GT(ink, 20) << "sample " << i;
    }
    std::filesystem::create_directories(PM_TEST_OUTPUT_DIR);
    const std::string out = PM_TEST_OUTPUT_DIR "/text_layout_samples.png";
    EXPECT_TRUE(picture.save(QString::fromStdString(out)));
}
