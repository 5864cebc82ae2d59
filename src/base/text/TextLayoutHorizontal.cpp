#include "src/base/text/TextLayoutHorizontal.h"

#include <algorithm>
#include <cmath>

#include "src/base/text/TextDirection.h"

namespace brevanti {

void TextLayoutHorizontal::SetLineAdvances() {
    for (size_t i = 0; i < lines.size(); ++i) {
        TextLine& line = *lines[i];
        line.advance = line.height;
        if (i + 1 == lines.size()) continue;
        const TextLine& next = *lines[i + 1];
        // Without faces (nothing could be opened) the lines stack their ink boxes as before.
        if (!line.HasFaceMetrics() || !next.HasFaceMetrics()) continue;
        // Baseline to baseline: the face's descender and line gap below this line and the next
        // one's ascender above it, as type is set; never so close that the two lines' ink comes
        // within the two pixels each line keeps around it.
        const float faceSpacing = line.faceDescent + line.faceLineGap + next.faceAscent;
        const float inkSpacing = line.maxDescent + next.maxAscent + 2;
        // Each box's top lies its line's ink ascent above the baseline.
        line.advance = std::max(faceSpacing, inkSpacing) + line.maxAscent - next.maxAscent;
    }
}

void TextLayoutHorizontal::Layout(ShapedRuns& runs) {
    BuildLines(runs);
    ReorderFragments();
    JoinPens();
    for (auto& line : lines) {
        for (auto& fragment : line->fragments) fragment->Measure();
    }
    MeasureLines(false);
    AlignFragments(false);
    SizeEmptyLines(false);
    SetLineAdvances();
    int y = 0;
    for (auto& line : lines) {
        float x = 0;
        for (auto& fragment : line->fragments) {
            for (auto& glyph : fragment->glyphs) {
                glyph->fragOrigin = {x, 0};
                glyph->origin = {x, static_cast<float>(y)};
            }
            fragment->originX = x;
            fragment->originY = 0;
            x += fragment->span;
        }
        y = static_cast<int>(static_cast<float>(y) + line->advance);
    }
}

void TextLayoutHorizontal::Arrange() {
    float largest = 0;
    for (const auto& line : lines) largest = std::max(largest, SpacingAndBold(*line) + line->width);
    float ref = std::trunc(largest);
    int lineY = 0;
    float total = 0;
    // Carried across line ends on purpose: a line ending in a space pushes the next line's start.
    bool endsWithSpace = false;
    const float spacing = static_cast<float>(charSpacing);
    for (auto& line : lines) {
        const float u = line->underlineThickness;
        const float b = MaxBold(*line);
        float pen = 0;
        const float free =
            ref - line->width - BoldSum(*line) - static_cast<float>(line->glyphCount - 1) * spacing;
        if (alignment == AlignCentre) pen = free * 0.5f;
        if (alignment == AlignEnd) pen = free;
        for (auto& fragment : line->fragments) {
            // A fragment that continues its neighbour's pen already stands after the space.
            if (endsWithSpace && !fragment->continuesPen && !fragment->glyphs.empty()) {
                const float g = std::trunc(fragment->glyphs.front()->extent.x * 0.6f);
                pen += g;
                ref += g;
            }
            for (auto& glyph : fragment->glyphs) {
                const float e = glyph->BoldExtra();
                if (e > 0) {
                    glyph->position.x = pen + glyph->origin.x + e * 0.5f;
                    pen += e;
                } else {
                    glyph->position.x = pen + glyph->origin.x;
                }
                glyph->position.y = static_cast<float>(lineY) + glyph->origin.y;
                pen += spacing;
            }
            endsWithSpace = fragment->glyphs.size() >= 2 && fragment->glyphs.back()->code == 32;
        }
        lineY = static_cast<int>(
            static_cast<float>(static_cast<int>(static_cast<float>(lineSpacing + lineY) + u)) + b);
        total += line->advance + static_cast<float>(lineSpacing) + u + b;
    }
    // Nothing to show (only invisible characters) is an empty box, not a negative height.
    size = lines.empty() ? PointF{0, 0} : PointF{ref, total - static_cast<float>(lineSpacing)};
    float y = 0;
    for (auto& line : lines) {
        const float extent = SpacingAndBold(*line) + line->width;
        float x = 0;
        if (alignment == AlignCentre) x = std::round((ref - extent) * 0.5f);
        if (alignment == AlignEnd) x = std::round(ref - extent);
        line->rect = {x, y, extent, line->height};
        y += line->advance + static_cast<float>(lineSpacing) + line->underlineThickness + MaxBold(*line);
    }
}

void TextLayoutHorizontal::ReorderFragments() {
    ReorderByLevels(0);
}

void TextLayoutR2L::ReorderFragments() {
    // A right-to-left paragraph: a line of one level reads backwards as a whole.
    ReorderByLevels(1);
}

}  // namespace brevanti
