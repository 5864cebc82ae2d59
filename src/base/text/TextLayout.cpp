/*
 * Turns styled text into a finished layout: the text is cut into runs, the runs are shaped, and a
 * layout class chosen by direction places the resulting glyphs. Both entry points end in the same
 * layout steps, and the caller owns the result.
 */
#include "src/base/text/TextLayout.h"

#include "src/base/text/TextDirection.h"
#include "src/base/text/TextLayoutHorizontal.h"
#include "src/base/text/TextLayoutVertical.h"
#include "src/base/text/TextRun.h"
#include "src/base/text/TextShaper.h"

namespace brevanti {

std::unique_ptr<TextLayoutBase> LayOutShapedRuns(ShapedRuns& runs, int direction, int alignment,
                                                 int charSpacing, int lineSpacing) {
    std::unique_ptr<TextLayoutBase> layout;
    switch (direction) {
        case DirectionL2R:
            layout = std::make_unique<TextLayoutL2R>(direction, alignment, charSpacing, lineSpacing);
            break;
        case DirectionR2L:
            layout = std::make_unique<TextLayoutR2L>(direction, alignment, charSpacing, lineSpacing);
            break;
        case DirectionT2B:
        case DirectionT2BSideways:
            layout = std::make_unique<TextLayoutT2B>(direction, alignment, charSpacing, lineSpacing);
            break;
        case DirectionB2T:
            layout = std::make_unique<TextLayoutB2T>(direction, alignment, charSpacing, lineSpacing);
            break;
        // Code 0 and values outside 1 to 5 are settled by counting run directions. The layout
        // still stores the code as requested, so Direction() does not tell which class was picked.
        default: {
            int leftToRight = 0, rightToLeft = 0;
            for (const auto& run : runs) {
                if (run->isBreak) continue;
                leftToRight += run->direction == DirectionL2R;
                rightToLeft += run->direction == DirectionR2L;
            }
            if (leftToRight > 0 && rightToLeft == 0) {
                layout = std::make_unique<TextLayoutL2R>(direction, alignment, charSpacing, lineSpacing);
            } else if (leftToRight == 0 && rightToLeft > 0) {
                layout = std::make_unique<TextLayoutR2L>(direction, alignment, charSpacing, lineSpacing);
            } else {
                // Mixed directions land here, and so does a text with no runs or only breaks,
                // where both counts stay 0.
                layout = std::make_unique<TextLayoutDefault>(direction, alignment, charSpacing, lineSpacing);
            }
        }
    }
    // Layout moves the glyphs out of the runs and sets the line order and widths that Arrange and
    // CollectGlyphs read, so it has to come first.
    layout->Layout(runs);
    layout->Arrange();
    layout->CollectGlyphs();
    return layout;
}

std::unique_ptr<TextLayoutBase> CreateTextLayout(const StyledText& text, int direction, int alignment,
                                                 int charSpacing, int lineSpacing) {
    const std::vector<TextRun> runs = ItemizeText(text, FontListFallback(), direction);
    ShapedRuns shaped;
    {
        // The shaper lives only in this block; the shaped runs own their glyphs and outlast it.
        std::unique_ptr<TextShaper> shaper = CreateTextShaper(runs, direction);
        shaped = ShapeTextRuns(*shaper, runs);
    }
    return LayOutShapedRuns(shaped, direction, alignment, charSpacing, lineSpacing);
}

}  // namespace brevanti
