#include "src/base/text/BidiLevels.h"

#include <fribidi.h>

#include <cstddef>

namespace brevanti {

std::vector<uint8_t> ResolveBidiLevels(const std::vector<uint32_t>& paragraph, ParagraphDirection direction) {
    FriBidiParType base = FRIBIDI_PAR_ON;
    if (direction == ParagraphDirection::LeftToRight) base = FRIBIDI_PAR_LTR;
    if (direction == ParagraphDirection::RightToLeft) base = FRIBIDI_PAR_RTL;
    const uint8_t fallbackLevel = direction == ParagraphDirection::RightToLeft ? 1 : 0;
    std::vector<uint8_t> levels(paragraph.size(), fallbackLevel);
    if (paragraph.empty()) return levels;

    const auto length = static_cast<FriBidiStrIndex>(paragraph.size());
    std::vector<FriBidiCharType> types(paragraph.size());
    std::vector<FriBidiBracketType> brackets(paragraph.size());
    std::vector<FriBidiLevel> resolved(paragraph.size());
    fribidi_get_bidi_types(paragraph.data(), length, types.data());
    // Paired brackets take the direction of what they enclose (rule N0).
    fribidi_get_bracket_types(paragraph.data(), length, types.data(), brackets.data());
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &base, resolved.data()) ==
        0)
        return levels;
    // The paragraph is one line (no wrapping): trailing white space returns to the paragraph level
    // (the last part of rule L1). Nothing is reordered here: no string and no map are passed.
    if (fribidi_reorder_line(0, types.data(), length, 0, base, resolved.data(), nullptr, nullptr) == 0)
        return levels;
    for (std::size_t i = 0; i < paragraph.size(); ++i) levels[i] = static_cast<uint8_t>(resolved[i]);
    return levels;
}

}  // namespace brevanti
