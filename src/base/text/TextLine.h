#pragma once
// One line (a column in vertical layouts) of a text layout: its fragments and measures.

#include <memory>
#include <vector>

#include "src/base/text/GlyphItem.h"
#include "src/base/text/LineFrag.h"

namespace brevanti {

class TextLine {
public:
    std::vector<std::unique_ptr<LineFrag>> fragments;
    RectF rect;
    int glyphCount = 0;
    float width = 0, height = 0, maxAscent = 0, maxDescent = 0;
    bool isEmpty = false;
    float underlineThickness = 0;
    // The largest face metrics of the line's fragments (an empty line takes its neighbour's).
    float faceAscent = 0, faceDescent = 0, faceLineGap = 0;
    // Horizontal layouts: from this line's top to the next one's, before line spacing, underline
    // and bold; the last line's is its height. Vertical layouts: from this column's left edge to
    // that of the column on its right (the line before); the first line's is its width.
    float advance = 0;
    // Vertical layouts, across the column from its left edge: the line its glyphs stand on and how
    // far their ink reaches left and right of it (an empty line takes its neighbour's).
    float crossBase = 0, inkLeft = 0, inkRight = 0;

    // Lines whose faces gave metrics; the others stack their boxes.
    bool HasFaceMetrics() const { return faceAscent + faceDescent > 0; }
};

// What the renderer reads per line.
struct LineBox {
    RectF rect;
    int glyphCount = 0;
    float underlineThickness = 0;
    float maxBoldExtra = 0;
    bool isEmpty = false;
};

}  // namespace brevanti
