#pragma once
// The Unicode bidirectional algorithm over one paragraph (FriBidi): the resolved embedding level of
// every code point, rules P2 to I2 and L1, so that even levels read left to right and odd levels
// right to left. Reordering by the levels (rule L2) is the line layout's job.

#include <cstdint>
#include <vector>

namespace brevanti {

enum class ParagraphDirection {
    Auto,  // from the first strong character (rules P2, P3); left to right when there is none
    LeftToRight,
    RightToLeft,
};

// One level per code point. Explicit controls and joiners get levels too; callers that drop them
// simply ignore theirs. On failure (memory) every level is the paragraph's own.
std::vector<uint8_t> ResolveBidiLevels(const std::vector<uint32_t>& paragraph, ParagraphDirection direction);

}  // namespace brevanti
