// Fuzz entry of the H.264 access-unit analysis: any byte string is scanned within its own bounds,
// the units tile the payload from the first start code to the end, and the key delimiter lies in it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "src/decoders/ffmpeg/NaluAnalysis.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_nalus: broken promise: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return 0;
    // An exact-size copy, so that a read past the end is caught by the sanitizers.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size == 0 ? 1 : size]);
    for (size_t i = 0; i < size; ++i) bytes[i] = data[i];
    const uint8_t* begin = bytes.get();
    const uint8_t* end = begin + size;
    const NaluSummary summary = AnalyzeNalus(begin, static_cast<int32_t>(size));
    const uint8_t* expected = nullptr;
    int32_t iSlices = 0;
    for (const auto& unit : summary.units) {
        Require(unit->data >= begin && unit->data < end, "unit inside the payload");
        Require(unit->size > 0 && unit->data + unit->size <= end, "unit ends inside the payload");
        Require(unit->startCodeLength == 3 || unit->startCodeLength == 4, "start code of 3 or 4 bytes");
        Require(expected == nullptr || unit->data == expected, "units follow each other");
        Require(unit->type >= 0 && unit->type <= 12, "type in range");
        Require(unit->sliceKind == 0 || (unit->sliceKind >= 13 && unit->sliceKind <= 17), "slice kind in range");
        Require(unit->sliceKind == 0 || unit->type == 1 || unit->type == 5, "slice kind only for slices");
        if (unit->sliceKind == 13) ++iSlices;
        expected = unit->data + unit->size;
    }
    Require(summary.units.empty() || expected == end, "the last unit reaches the end");
    Require(iSlices == summary.iSliceCount, "I slices counted");
    Require(summary.keyStart == nullptr || (summary.keyStart >= begin && summary.keyStart < end), "key inside");
    Require(summary.keyStart == nullptr || summary.iSliceCount > 0, "key only with an I slice");
    return 0;
}
