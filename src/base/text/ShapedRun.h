#pragma once
// A run after shaping: its glyphs with outlines loaded (in visual order), the font, the direction
// code it was shaped with, its bidirectional embedding level and the face's line metrics at the
// run's size. A break run has no glyphs and both flags set.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/base/text/GlyphItem.h"

namespace brevanti {

class ICharFont;

class ShapedRun {
public:
    std::vector<std::unique_ptr<GlyphItem>> glyphs;
    ICharFont* font = nullptr;
    int direction = 0;
    uint8_t level = 0;
    bool startsLine = false;
    bool isBreak = false;
    // The face's ascender, descender (below the baseline, positive) and line gap in pixels at the
    // run's size; all 0 when the run has no face.
    float faceAscent = 0, faceDescent = 0, faceLineGap = 0;
};

using ShapedRuns = std::vector<std::unique_ptr<ShapedRun>>;

}  // namespace brevanti
