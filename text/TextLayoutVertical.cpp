/*
 * Lays text out in columns, with the first line rightmost. Layout builds and measures the lines,
 * turns horizontal runs on their side when asked to, and gives glyphs their unspaced origins.
 * Arrange then reads those origins and adds alignment, character and line spacing and bold growth,
 * so it has to run after Layout. The two subclasses differ in how they order the fragments of a
 * line.
 */
#include "text/TextLayoutVertical.h"

#include <algorithm>
#include <cmath>

#include "text/TextDirection.h"

namespace brevanti {

// Replaces each left-to-right or right-to-left fragment with a quarter-turned one whose width and
// height are exchanged; fragments of other directions stay as they are. It reads measured values,
// so Measure must have run first.
void TextLayoutVertical::TurnSideways() {
    const AffineMatrix quarterTurn = AffineMatrix::Rotation(1.5707964);
    for (auto& line : lines) {
        for (auto& fragment : line->fragments) {
            if (fragment->direction != DirectionL2R && fragment->direction != DirectionR2L) continue;
            // A holder keeps its object and just exchanges its extents.
            if (fragment->IsHolder()) {
                std::swap(fragment->width, fragment->height);
                continue;
            }
            auto turned = std::make_unique<LineFrag_VFake>(fragment->startsLine, direction);
            turned->glyphs = std::move(fragment->glyphs);
            turned->ascent = fragment->ascent;
            turned->descent = fragment->descent;
            turned->width = fragment->height;
            turned->height = fragment->width;
            turned->originX = fragment->originX;
            turned->originY = fragment->originY;
            turned->level = fragment->level;
            turned->font = fragment->font;
            turned->penAdvance = fragment->penAdvance;
            turned->continuesPen = fragment->continuesPen;
            for (auto& glyph : turned->glyphs) {
                for (auto& command : glyph->commands) {
                    command->Transform(quarterTurn);
                    // Uses the box height from before the turn, so the outlines must be moved
                    // before the box is rewritten below.
                    command->Offset(glyph->box.h + turned->descent, 0);
                }
                const RectF box = glyph->box;
                // With ascent 16, a box of x 2, y 4, w 8, h 10 becomes x 2, y 2, w 10, h 8.
                glyph->box = {turned->ascent - (box.y + box.h), box.x, box.h, box.w};
            }
            fragment = std::move(turned);
        }
    }
}

void TextLayoutVertical::Layout(ShapedRuns& runs) {
    BuildLines(runs);
    ReorderFragments();
    JoinPens();
    for (auto& line : lines) {
        for (auto& fragment : line->fragments) fragment->Measure();
    }
    // Comes before MeasureLines so that the columns are measured with the exchanged extents.
    if (SidewaysRuns()) TurnSideways();
    MeasureLines(true);
    AlignFragments(true);
    SizeEmptyLines(true);
    int x = 0;
    // Walking from the last line puts it at x 0 and the first line furthest right.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        TextLine& line = **it;
        float y = 0;
        for (auto& fragment : line.fragments) {
            for (auto& glyph : fragment->glyphs) {
                glyph->fragOrigin = {static_cast<float>(x), 0};
                glyph->origin = {static_cast<float>(x), y};
            }
            fragment->originX = static_cast<float>(x);
            fragment->originY = 0;
            y += fragment->span;
        }
        x = static_cast<int>(static_cast<float>(x) + line.width);
    }
}

void TextLayoutVertical::Arrange() {
    float largest = 0;
    for (const auto& line : lines) largest = std::max(largest, SpacingAndBold(*line) + line->height);
    // The common column length is the longest line's extent with its fraction dropped; alignment
    // is relative to it.
    const float ref = std::trunc(largest);
    int colX = 0;
    float total = 0;
    const float spacing = static_cast<float>(charSpacing);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        TextLine& line = **it;
        const float u = line.underlineThickness;
        const float b = MaxBold(line);
        float pen = 0;
        // With ref 100, height 60, no bold and three glyphs spaced by 5, free is 30, so centring
        // starts the pen at 15.
        const float free =
            ref - (line.height + BoldSum(line)) - static_cast<float>(line.glyphCount - 1) * spacing;
        if (alignment == AlignCentre) pen = free * 0.5f;
        if (alignment == AlignEnd) pen = free;
        for (auto& fragment : line.fragments) {
            for (auto& glyph : fragment->glyphs) {
                const float e = glyph->BoldExtra();
                if (e > 0) {
                    // Half of the bold growth goes before the glyph, and the pen then advances by
                    // all of it.
                    glyph->position.y = pen + glyph->origin.y + e * 0.5f;
                    glyph->position.x = static_cast<float>(colX) + glyph->origin.x + b;
                    pen += e;
                } else {
                    glyph->position.y = pen + glyph->origin.y;
                    glyph->position.x = static_cast<float>(colX) + glyph->origin.x;
                }
                pen += spacing;
            }
        }
        // The line width is left out because origin.x already includes the widths of the columns
        // to the left; colX gathers just the extras between columns.
        colX = static_cast<int>(
            static_cast<float>(static_cast<int>(static_cast<float>(colX + lineSpacing) + u)) + b);
        total += line.width + static_cast<float>(lineSpacing) + u + b;
    }
    // Each column added a trailing line spacing, so one is taken off again.
    size = lines.empty() ? PointF{0, 0} : PointF{total - static_cast<float>(lineSpacing), ref};
    float x = 0;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        TextLine& line = **it;
        const float extent = SpacingAndBold(line) + line.height;
        float y = 0;
        if (alignment == AlignCentre) y = std::round((ref - extent) * 0.5f);
        if (alignment == AlignEnd) y = std::round(ref - extent);
        line.rect = {x, y, line.width, extent};
        x += line.width + static_cast<float>(lineSpacing) + line.underlineThickness + MaxBold(line);
    }
}

void TextLayoutT2B::ReorderFragments() {
    // Upright columns are itemized without levels, so this only orders sideways runs.
    ReorderByLevels(0);
}

// Reverses whole fragments; the glyphs inside each keep their order.
void TextLayoutB2T::ReorderFragments() {
    for (auto& line : lines) std::reverse(line->fragments.begin(), line->fragments.end());
}

}  // namespace brevanti
