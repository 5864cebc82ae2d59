/*
 * Holds the steps that the concrete layouts share: shaped runs become fragments, fragments become
 * lines, and lines are reordered, measured and aligned. A derived Layout calls these steps in
 * sequence, since each reads what earlier ones stored in the lines and fragments. Arrange then
 * turns the measurements into positions and can be repeated when only alignment, spacing or
 * underlines change. The lines own the glyphs throughout; the flat glyph list merely points into
 * them.
 */
#include "src/base/text/TextLayoutBase.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "src/base/text/TextDirection.h"

namespace brevanti {

namespace {

// Moves the glyphs out of the run, which is left without them. A break yields a bare holder with
// no font, level or metrics.
std::unique_ptr<LineFrag> MakeFragment(ShapedRun& run) {
    if (run.isBreak) return std::make_unique<LineBreakFragHolder>();
    const bool anyOutline = std::any_of(run.glyphs.begin(), run.glyphs.end(),
                                        [](const auto& glyph) { return glyph->HasOutline(); });
    std::unique_ptr<LineFrag> fragment;
    if (!anyOutline) {
        // Passing false means that a run without outlines stays on the current line whatever its
        // own flag says.
        fragment = std::make_unique<LineEmptyFragHolder>(false, run.direction);
    } else if (run.direction == DirectionR2L) {
        fragment = std::make_unique<LineFrag_R2L>(run.startsLine, run.direction);
    } else if (run.direction == DirectionT2B) {
        fragment = std::make_unique<LineFrag_T2B>(run.startsLine, run.direction);
    } else if (run.direction == DirectionB2T) {
        fragment = std::make_unique<LineFrag_B2T>(run.startsLine, run.direction);
    } else {
        // Left-to-right runs end up here together with every direction code not tested above,
        // sideways vertical runs included.
        fragment = std::make_unique<LineFrag_L2R>(run.startsLine, run.direction);
    }
    fragment->level = run.level;
    fragment->font = run.font;
    fragment->faceAscent = run.faceAscent;
    fragment->faceDescent = run.faceDescent;
    fragment->faceLineGap = run.faceLineGap;
    // Has to be summed before the move below empties the run's list.
    for (const auto& glyph : run.glyphs) fragment->penAdvance += glyph->advance.x;
    fragment->glyphs = std::move(run.glyphs);
    return fragment;
}

bool IsHorizontalRun(const LineFrag& fragment) {
    return fragment.direction == DirectionL2R || fragment.direction == DirectionR2L;
}

// Without a face the shaper gives no advances, so only faces that were really shaped share a pen.
bool SharePen(const LineFrag& previous, const LineFrag& next) {
    // The emptiness tests guard the front() calls. Only the first glyph of each fragment is
    // compared for size.
    return previous.font && previous.font == next.font && IsHorizontalRun(previous) &&
           IsHorizontalRun(next) && !previous.glyphs.empty() && !next.glyphs.empty() &&
           previous.glyphs.front()->size == next.glyphs.front()->size;
}

// Gives 0 for a line without glyphs.
float MaxGlyphSize(const TextLine& line) {
    float largest = 0;
    for (const auto& fragment : line.fragments) {
        for (const auto& glyph : fragment->glyphs)
            largest = std::max(largest, static_cast<float>(glyph->size));
    }
    return largest;
}

}  // namespace

void TextLayoutBase::Layout(ShapedRuns&) {}

// A fragment that starts a line opens a new group, and the first fragment opens one regardless.
// For example, text, break, break, then text without the flag gives three groups: the text, a lone
// break, and a break followed by text.
void TextLayoutBase::BuildLines(ShapedRuns& runs) {
    std::vector<std::vector<std::unique_ptr<LineFrag>>> groups;
    for (auto& run : runs) {
        std::unique_ptr<LineFrag> fragment = MakeFragment(*run);
        if (groups.empty() || fragment->startsLine) groups.emplace_back();
        groups.back().push_back(std::move(fragment));
    }
    // Destroys the glyphs of an earlier layout, so the pointers in the flat list are stale until
    // CollectGlyphs runs again.
    lines.clear();
    for (auto& group : groups) {
        auto line = std::make_unique<TextLine>();
        // A lone holder is not moved into the line and dies with its group, so a line made of one
        // run of spaces has no glyphs afterwards. A holder next to other fragments is kept.
        if (group.size() == 1 && group.front()->IsHolder()) {
            line->isEmpty = true;
        } else {
            line->fragments = std::move(group);
        }
        lines.push_back(std::move(line));
    }
}

void TextLayoutBase::JoinPens() {
    for (auto& line : lines) {
        auto& fragments = line->fragments;
        for (size_t i = 0; i < fragments.size(); ++i)
            fragments[i]->continuesPen = i > 0 && SharePen(*fragments[i - 1], *fragments[i]);
    }
}

// Example with levels 0, 1, 2, 1 for A B C D and lowest 0: level 2 reverses C alone, level 1
// reverses B C D, and the line reads A D C B. With lowest 1, two fragments of level 0 both count
// as 1 and swap places.
void TextLayoutBase::ReorderByLevels(uint8_t lowest) {
    for (auto& line : lines) {
        auto& fragments = line->fragments;
        uint8_t highest = 0;
        // Without an odd level this stays above the highest level, so the loop below does not run
        // and the order is kept.
        uint8_t lowestOdd = 0xFF;
        for (const auto& fragment : fragments) {
            const uint8_t level = std::max(fragment->level, lowest);
            highest = std::max(highest, level);
            if (level % 2) lowestOdd = std::min(lowestOdd, level);
        }
        // Rule L2: from the highest level down to the lowest odd one, reverse every stretch of
        // fragments at that level or above.
        for (int level = highest; level >= lowestOdd && level > 0; --level) {
            size_t i = 0;
            while (i < fragments.size()) {
                if (std::max(fragments[i]->level, lowest) < level) {
                    ++i;
                    continue;
                }
                size_t end = i;
                while (end < fragments.size() && std::max(fragments[end]->level, lowest) >= level) ++end;
                std::reverse(fragments.begin() + static_cast<std::ptrdiff_t>(i),
                             fragments.begin() + static_cast<std::ptrdiff_t>(end));
                i = end;
            }
        }
    }
}

// One underlined glyph is enough, but the thickness follows the line's largest glyph, underlined
// or not. The result is an odd whole number of at least 1: size 100 gives 100 x 0.03 x 0.5 = 1.5,
// floored to 1, so 3.
void TextLayoutBase::UpdateUnderline(TextLine& line) const {
    line.underlineThickness = 0;
    bool underlined = false;
    for (const auto& fragment : line.fragments) {
        for (const auto& glyph : fragment->glyphs) underlined = underlined || glyph->underline;
    }
    if (underlined) line.underlineThickness = 2 * std::floor(MaxGlyphSize(line) * 0.03f * 0.5f) + 1;
}

// Needs the fragments measured and their pens joined. The sums start from 0 on each call.
void TextLayoutBase::MeasureLines(bool vertical) {
    for (auto& line : lines) {
        line->glyphCount = 0;
        line->width = line->height = line->maxAscent = line->maxDescent = 0;
        line->faceAscent = line->faceDescent = line->faceLineGap = 0;
        auto& fragments = line->fragments;
        for (size_t i = 0; i < fragments.size(); ++i) {
            LineFrag& fragment = *fragments[i];
            // The span depends on the following fragment: if that one continues the pen, this one
            // takes up its advances, otherwise its measured extent. With a width of 48 and
            // advances of 52, the next origin lies at 52 or at 48.
            const bool penNext = i + 1 < fragments.size() && fragments[i + 1]->continuesPen;
            fragment.span = penNext ? fragment.penAdvance : vertical ? fragment.height : fragment.width;
            line->glyphCount += static_cast<int>(fragment.glyphs.size());
            if (vertical) {
                line->height += fragment.span;
                line->width = std::max(line->width, fragment.width);
            } else {
                line->width += fragment.span;
                line->height = std::max(line->height, fragment.height);
            }
            line->maxAscent = std::max(line->maxAscent, fragment.ascent);
            line->maxDescent = std::max(line->maxDescent, fragment.descent);
            line->faceAscent = std::max(line->faceAscent, fragment.faceAscent);
            line->faceDescent = std::max(line->faceDescent, fragment.faceDescent);
            line->faceLineGap = std::max(line->faceLineGap, fragment.faceLineGap);
        }
        float& cross = vertical ? line->width : line->height;
        // Keeps a line from collapsing across its direction: invisible glyphs of size 200 give
        // 204, a line without fragments 4. The negated test also catches NaN.
        if (!(cross > 0.2f)) cross = line->fragments.empty() ? 4 : MaxGlyphSize(*line) + 4;
        UpdateUnderline(*line);
    }
}

// Shifts each fragment so that its ascent line meets the line's largest: with ascents 150 and 90,
// the second moves by 60. The shift is added to the boxes and the ascents stay as they were, so a
// second call would move the glyphs again.
void TextLayoutBase::AlignFragments(bool vertical) {
    for (auto& line : lines) {
        for (auto& fragment : line->fragments) {
            const float shift = line->maxAscent - fragment->ascent;
            for (auto& glyph : fragment->glyphs) (vertical ? glyph->box.x : glyph->box.y) += shift;
        }
    }
}

// Runs after MeasureLines, replacing the placeholder extent it gave the empty lines and copying
// finished values from full ones.
void TextLayoutBase::SizeEmptyLines(bool vertical) {
    const auto cross = [vertical](TextLine& line) -> float& { return vertical ? line.width : line.height; };
    const auto along = [vertical](TextLine& line) -> float& { return vertical ? line.height : line.width; };
    const auto firstFull =
        std::find_if(lines.begin(), lines.end(), [](const auto& line) { return !line->isEmpty; });
    for (size_t i = 0; i < lines.size(); ++i) {
        TextLine& line = *lines[i];
        if (!line.isEmpty) continue;
        // The nearest full line before, else the first one after, lends its extent and metrics.
        TextLine* model = nullptr;
        if (firstFull != lines.end()) {
            const size_t first = static_cast<size_t>(firstFull - lines.begin());
            // For the lines empty, A, empty, B, the first borrows from A because nothing full
            // precedes it, and the third also borrows from A, not from B.
            if (i < first) {
                model = lines[first].get();
            } else {
                for (size_t j = i; j-- > 0;) {
                    if (!lines[j]->isEmpty) {
                        model = lines[j].get();
                        break;
                    }
                }
            }
        }
        // With no full line in the whole text, each line gets 200 and keeps its zero metrics.
        const float extent = model ? cross(*model) : 200;
        if (model) {
            line.maxAscent = model->maxAscent;
            line.maxDescent = model->maxDescent;
            line.faceAscent = model->faceAscent;
            line.faceDescent = model->faceDescent;
            line.faceLineGap = model->faceLineGap;
            line.crossBase = model->crossBase;
            line.inkLeft = model->inkLeft;
            line.inkRight = model->inkRight;
        }
        cross(line) = extent;
        along(line) = 0;
        line.glyphCount = 0;
        line.underlineThickness = 0;
    }
}

float TextLayoutBase::BoldSum(const TextLine& line) {
    float sum = 0;
    for (const auto& fragment : line.fragments) {
        for (const auto& glyph : fragment->glyphs) sum += glyph->BoldExtra();
    }
    return sum;
}

// The horizontal Arrange adds this to the distance to the next line, whereas BoldSum widens the
// line itself.
float TextLayoutBase::MaxBold(const TextLine& line) {
    float largest = 0;
    for (const auto& fragment : line.fragments) {
        for (const auto& glyph : fragment->glyphs) largest = std::max(largest, glyph->BoldExtra());
    }
    return largest;
}

float TextLayoutBase::SpacingAndBold(const TextLine& line) const {
    // The test matters for a line without glyphs, where glyphCount - 1 would count one spacing
    // negatively. Three glyphs at spacing 10 give 20.
    const float spacing =
        line.glyphCount >= 2 ? static_cast<float>((line.glyphCount - 1) * charSpacing) : 0.0f;
    return spacing + BoldSum(line);
}

// Only Arrange is repeated, because the measured lines do not depend on these three values.
bool TextLayoutBase::SetArrangement(int newAlignment, int newCharSpacing, int newLineSpacing) {
    if (newAlignment == alignment && newCharSpacing == charSpacing && newLineSpacing == lineSpacing)
        return false;
    alignment = newAlignment;
    charSpacing = newCharSpacing;
    lineSpacing = newLineSpacing;
    Arrange();
    return true;
}

// The thickness is part of the distance between lines, so a changed flag can move the lines below
// and everything is arranged again.
void TextLayoutBase::RefreshUnderlines() {
    for (auto& line : lines) {
        if (!line->isEmpty) UpdateUnderline(*line);
    }
    Arrange();
}

// Returns copies; the rectangles are those of the last Arrange.
std::vector<LineBox> TextLayoutBase::LineBoxes() const {
    std::vector<LineBox> boxes;
    for (const auto& line : lines) {
        LineBox box;
        box.rect = line->rect;
        box.glyphCount = line->glyphCount;
        box.underlineThickness = line->underlineThickness;
        box.maxBoldExtra = MaxBold(*line);
        box.isEmpty = line->isEmpty;
        boxes.push_back(box);
    }
    return boxes;
}

// Follows the order of the fragments after reordering, which is visual and can differ from the
// order of the text.
void TextLayoutBase::CollectGlyphs() {
    glyphs.clear();
    for (const auto& line : lines) {
        for (const auto& fragment : line->fragments) {
            for (const auto& glyph : fragment->glyphs) glyphs.push_back(glyph.get());
        }
    }
}

}  // namespace brevanti
