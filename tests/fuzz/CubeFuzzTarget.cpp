// Fuzz entry of the ".cube" table reader: any bytes either give a whole table of edge 2 to 256 with
// finite entries and a domain of positive finite width, or a rejection; never a crash or a read past
// the input.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "src/effects/lut/LUTReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Tables beyond edge 64 take long to fill; the grammar is the same for them.
    if (size > (1u << 20)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<float[]> table;
    int edge = 0;
    std::array<float, 3> domainMin{};
    std::array<float, 3> domainMax{};
    if (!ParseCubeText(text, table, edge, domainMin, domainMax)) {
        if (table) {
            std::fprintf(stderr, "fuzz_cube: broken promise: a rejected file left a table\n");
            std::abort();
        }
        return 0;
    }
    if (!table || edge < 2 || edge > 256) {
        std::fprintf(stderr, "fuzz_cube: broken promise: accepted without a table of a valid edge\n");
        std::abort();
    }
    for (int c = 0; c < 3; ++c) {
        const float width = domainMax[c] - domainMin[c];
        if (!(width > 0.0f) || !std::isfinite(width)) {
            std::fprintf(stderr, "fuzz_cube: broken promise: a domain without a positive finite width\n");
            std::abort();
        }
    }
    const size_t floats = static_cast<size_t>(edge) * edge * edge * 3;
    for (size_t i = 0; i < floats; ++i) {
        if (!std::isfinite(table[i])) {
            std::fprintf(stderr, "fuzz_cube: broken promise: an entry that is not finite\n");
            std::abort();
        }
    }
    return 0;
}
