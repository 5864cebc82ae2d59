#pragma once
// A laid-out text: lines of fragments of glyphs, measured, placed and arranged by alignment and
// spacing. The layout owns its lines, fragments, glyphs and their outlines; `Glyphs` lists the
// glyphs in line, fragment and glyph order without owning them. Alignment and spacing changes
// re-arrange the existing layout; anything else needs a new one.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/base/text/ShapedRun.h"
#include "src/base/text/TextLine.h"

namespace brevanti {

class TextLayoutBase {
public:
    TextLayoutBase(int direction, int alignment, int charSpacing, int lineSpacing)
        : direction(direction), alignment(alignment), charSpacing(charSpacing), lineSpacing(lineSpacing) {}
    virtual ~TextLayoutBase() = default;
    TextLayoutBase(const TextLayoutBase&) = delete;
    TextLayoutBase& operator=(const TextLayoutBase&) = delete;

    virtual bool SidewaysRuns() const { return false; }
    // Takes the glyphs of the runs.
    virtual void Layout(ShapedRuns& runs);
    virtual void Arrange() {}

    // False and nothing done when all three equal the stored values.
    bool SetArrangement(int alignment, int charSpacing, int lineSpacing);
    void Rearrange() { Arrange(); }
    // After underline flags changed in place.
    void RefreshUnderlines();
    std::vector<LineBox> LineBoxes() const;
    // Refills the flat glyph list from the lines.
    void CollectGlyphs();

    int Direction() const { return direction; }
    int Alignment() const { return alignment; }
    int CharSpacing() const { return charSpacing; }
    int LineSpacing() const { return lineSpacing; }
    PointF Size() const { return size; }
    const std::vector<GlyphItem*>& Glyphs() const { return glyphs; }
    const std::vector<std::unique_ptr<TextLine>>& Lines() const { return lines; }

protected:
    virtual void ReorderFragments() {}
    // Visual order of every line's fragments by their embedding levels (rule L2 of the
    // bidirectional algorithm), each level taken as at least `lowest` (the paragraph's level).
    void ReorderByLevels(uint8_t lowest);
    // Breaks the runs into fragments and lines (empty lines for lone holders).
    void BuildLines(ShapedRuns& runs);
    // After the visual order is known: neighbouring horizontal fragments of one face and size
    // (cut apart only by level or script) continue each other's pen; others join at ink edges.
    void JoinPens();
    // The fragments' spans, then the per-line sums: glyph count, extents along and across,
    // ascent/descent, underline.
    void MeasureLines(bool vertical);
    void UpdateUnderline(TextLine& line) const;
    void AlignFragments(bool vertical);
    void SizeEmptyLines(bool vertical);
    // (glyphCount - 1) x charSpacing for two or more glyphs, plus the bold extras.
    float SpacingAndBold(const TextLine& line) const;
    static float BoldSum(const TextLine& line);
    static float MaxBold(const TextLine& line);

    std::vector<std::unique_ptr<TextLine>> lines;
    int direction;
    int alignment;
    int charSpacing;
    int lineSpacing;
    std::vector<GlyphItem*> glyphs;
    PointF size;
};

}  // namespace brevanti
