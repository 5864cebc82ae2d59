#pragma once
// A run after shaping: its glyphs with outlines loaded, the font and the direction code it was
// shaped with. A break run has no glyphs and both flags set.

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
    bool startsLine = false;
    bool isBreak = false;
};

using ShapedRuns = std::vector<std::unique_ptr<ShapedRun>>;

}  // namespace brevanti
