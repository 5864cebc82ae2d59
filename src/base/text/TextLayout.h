#pragma once
// The entry point of the text engine: itemize, shape and lay out a styled text.

#include <memory>

#include "src/base/text/StyledChar.h"
#include "src/base/text/TextLayoutBase.h"

namespace brevanti {

// A new layout, laid out and arranged, with its glyph list filled. Direction codes 0..5 (see
// TextDirection.h); code 0 picks left-to-right, right-to-left or the mixed layout after shaping.
std::unique_ptr<TextLayoutBase> CreateTextLayout(const StyledText& text, int direction, int alignment,
                                                 int charSpacing, int lineSpacing);
// The same over already shaped runs (whose glyphs it takes).
std::unique_ptr<TextLayoutBase> LayOutShapedRuns(ShapedRuns& runs, int direction, int alignment,
                                                 int charSpacing, int lineSpacing);

}  // namespace brevanti
