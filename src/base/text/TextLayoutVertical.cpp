/*
 * Places shaped runs as columns that fill from right to left, in two stages. Layout orders and
 * measures the fragments, turns horizontal ones where the layout wants sideways runs, works out
 * the distance between neighbouring columns and gives glyphs their origins. Arrange then adds
 * alignment, letter spacing, bold widening and line spacing to those origins, so it needs a
 * finished Layout. Both walk the lines backwards, because the first line is the rightmost column
 * while x grows from the left.
 */
#include "src/base/text/TextLayoutVertical.h"

#include <algorithm>
#include <cmath>

#include "src/base/text/TextDirection.h"

namespace brevanti {

// Works on measured fragments, since it swaps width with height and builds on their ascent and
// descent. Fragments shaped vertically are left alone, and a holder only swaps its sides.
void TextLayoutVertical::TurnSideways() {
    const AffineMatrix quarterTurn = AffineMatrix::Rotation(1.5707964);
    for (auto& line : lines) {
        for (auto& fragment : line->fragments) {
            if (fragment->direction != DirectionL2R && fragment->direction != DirectionR2L) continue;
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
            turned->faceAscent = fragment->faceAscent;
            turned->faceDescent = fragment->faceDescent;
            turned->faceLineGap = fragment->faceLineGap;
            // The turn puts the outlines' baseline 2 pixels short of the descent from the column's
            // left edge, descenders to its left, ascenders to its right. The ink comes from the
            // boxes, which hold the marks' offsets as well.
            turned->crossBase = fragment->descent - 2;
            const float baseline = fragment->ascent + 2;
            // Must run before the boxes are replaced below. With ascent 80 the baseline is 82, so
            // a box from y 30 to 90 has 8 pixels of ink to the left and 52 to the right.
            for (const auto& glyph : turned->glyphs) {
                if (!glyph->HasOutline()) continue;
                turned->inkLeft = std::max(turned->inkLeft, glyph->box.y + glyph->box.h - baseline);
                turned->inkRight = std::max(turned->inkRight, baseline - glyph->box.y);
            }
            for (auto& glyph : turned->glyphs) {
                for (auto& command : glyph->commands) {
                    command->Transform(quarterTurn);
                    command->Offset(glyph->box.h + turned->descent, 0);
                }
                const RectF box = glyph->box;
                // Distance from the top becomes distance from the right: with ascent 80, a box at
                // x 5, y 10, 30 wide and 50 high moves to x 20, y 5, 50 wide and 30 high.
                glyph->box = {turned->ascent - (box.y + box.h), box.x, box.h, box.w};
            }
            fragment = std::move(turned);
        }
    }
}

void TextLayoutVertical::MeasureColumns() {
    for (auto& line : lines) {
        bool any = false;
        float left = 0, right = 0;
        for (const auto& fragment : line->fragments) {
            if (fragment->IsHolder() || fragment->glyphs.empty()) continue;
            // AlignFragments moved the fragment's glyphs across by this much.
            const float base = fragment->crossBase + line->maxAscent - fragment->ascent;
            // The first fragment with glyphs fixes the column's reference line; later ones can
            // only widen the ink.
            if (!any) line->crossBase = base;
            left = any ? std::min(left, base - fragment->inkLeft) : base - fragment->inkLeft;
            right = any ? std::max(right, base + fragment->inkRight) : base + fragment->inkRight;
            any = true;
        }
        // Ink is kept relative to that line. Fragments with bases 20 and 24 whose ink spans 15 to
        // 50 and 12 to 44 give 8 to the left and 30 to the right.
        line->inkLeft = any ? line->crossBase - left : 0;
        line->inkRight = any ? right - line->crossBase : 0;
    }
}

void TextLayoutVertical::SetColumnAdvances() {
    const bool sideways = direction == DirectionT2BSideways;
    for (size_t i = 0; i < lines.size(); ++i) {
        TextLine& line = *lines[i];
        line.advance = line.width;
        if (i == 0) continue;
        // The column on this one's right: the line before.
        const TextLine& right = *lines[i - 1];
        // Unless both columns have metrics the advance stays this column's width, so the boxes sit
        // edge to edge.
        if (!line.HasFaceMetrics() || !right.HasFaceMetrics()) continue;
        // From the right column's centre line or baseline to this one's. A sideways column is a
        // horizontal line turned, so it keeps that line's spacing: the right (upper) line's
        // descender and gap, this one's ascender. Upright glyphs stand centred in a line of the
        // face's height. Never so close that the two columns' ink comes within two pixels.
        const float rightHeight = right.faceAscent + right.faceDescent + right.faceLineGap;
        const float height = line.faceAscent + line.faceDescent + line.faceLineGap;
        const float facePitch = sideways ? right.faceDescent + right.faceLineGap + line.faceAscent
                                         : (rightHeight + height) * 0.5f;
        const float inkPitch = right.inkLeft + line.inkRight + 2;
        // The pitch runs between reference lines but the advance between left edges, hence the
        // correction: a pitch of 60 with this base at 20 and the right one at 26 gives 54.
        line.advance = std::max(facePitch, inkPitch) + line.crossBase - right.crossBase;
    }
}

void TextLayoutVertical::Layout(ShapedRuns& runs) {
    BuildLines(runs);
    ReorderFragments();
    JoinPens();
    for (auto& line : lines) {
        for (auto& fragment : line->fragments) fragment->Measure();
    }
    // Needs the measures just taken, and has to precede MeasureLines, which would otherwise see
    // the unturned sizes.
    if (SidewaysRuns()) TurnSideways();
    MeasureLines(true);
    AlignFragments(true);
    MeasureColumns();
    SizeEmptyLines(true);
    SetColumnAdvances();
    int x = 0;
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
        // The fraction is cut at each column, so columns start on whole pixels: 10 plus 54.7 gives
        // 64.
        x = static_cast<int>(static_cast<float>(x) + line.advance);
    }
}

void TextLayoutVertical::Arrange() {
    float largest = 0;
    for (const auto& line : lines) largest = std::max(largest, SpacingAndBold(*line) + line->height);
    const float ref = std::trunc(largest);
    int colX = 0;
    float total = 0;
    const float spacing = static_cast<float>(charSpacing);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        TextLine& line = **it;
        const float u = line.underlineThickness;
        const float b = MaxBold(line);
        // Holds only the alignment shift, bold and spacing; the place along the column is already
        // in origin.y.
        float pen = 0;
        // Room left over in the common extent: 300 less a height of 200, 4 of bold and four gaps
        // of 10 between five glyphs leaves 56, so a centred column starts at 28.
        const float free =
            ref - (line.height + BoldSum(line)) - static_cast<float>(line.glyphCount - 1) * spacing;
        if (alignment == AlignCentre) pen = free * 0.5f;
        if (alignment == AlignEnd) pen = free;
        for (auto& fragment : line.fragments) {
            for (auto& glyph : fragment->glyphs) {
                const float e = glyph->BoldExtra();
                if (e > 0) {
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
        // Also carries only the extras, cut to whole pixels twice: from 0, line spacing 8 and
        // underline 1.5 give 9, then bold 2.5 gives 11.
        colX = static_cast<int>(
            static_cast<float>(static_cast<int>(static_cast<float>(colX + lineSpacing) + u)) + b);
        total += line.advance + static_cast<float>(lineSpacing) + u + b;
    }
    // The loop added line spacing after the last column too, so one is taken back.
    size = lines.empty() ? PointF{0, 0} : PointF{total - static_cast<float>(lineSpacing), ref};
    float x = 0;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        TextLine& line = **it;
        const float extent = SpacingAndBold(line) + line.height;
        float y = 0;
        if (alignment == AlignCentre) y = std::round((ref - extent) * 0.5f);
        if (alignment == AlignEnd) y = std::round(ref - extent);
        line.rect = {x, y, line.width, extent};
        x += line.advance + static_cast<float>(lineSpacing) + line.underlineThickness + MaxBold(line);
    }
}

void TextLayoutT2B::ReorderFragments() {
    // Upright columns are itemized without levels, so this only orders sideways runs.
    ReorderByLevels(0);
}

void TextLayoutB2T::ReorderFragments() {
    for (auto& line : lines) std::reverse(line->fragments.begin(), line->fragments.end());
}

}  // namespace brevanti
