#pragma once
// One line (a column in vertical layouts) of a text layout: its fragments and measures.

#include <memory>
#include <vector>

#include "text/GlyphItem.h"
#include "text/LineFrag.h"

namespace brevanti {

class TextLine {
public:
    std::vector<std::unique_ptr<LineFrag>> fragments;
    RectF rect;
    int glyphCount = 0;
    float width = 0, height = 0, maxAscent = 0, maxDescent = 0;
    bool isEmpty = false;
    float underlineThickness = 0;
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
