#pragma once
// A run after shaping: its glyphs with outlines loaded (in visual order), the font, the direction
// code it was shaped with and its bidirectional embedding level. A break run has no glyphs and both
// flags set.

#include <cstdint>
#include <memory>
#include <vector>

#include "text/GlyphItem.h"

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
};

using ShapedRuns = std::vector<std::unique_ptr<ShapedRun>>;

}  // namespace brevanti
