// Fuzz entry of the ICC profile reader of still pictures: the input is a profile. The reader never
// reads outside the bytes, and what it takes is a complete set of chromaticities or nothing.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/model/effectmodel/ColorParameter.h"
#include "FuzzSupport.h"

namespace {

constexpr const char* kEntry = "fuzz_icc";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::QuietLog();
    // An exact-size copy, so a read past the end is caught by AddressSanitizer.
    const std::vector<uint8_t> profile(data, data + size);
    ColorParameter color;
    color.ParseIccProfile(profile.data(), profile.size());
    if (color.hasPrimaries) {
        for (const Rational& r : color.displayPrimaries)
            fuzzsupport::Require(std::isfinite(r.value.value), kEntry, "every primary is a finite number");
        for (const Rational& r : color.whitePoint)
            fuzzsupport::Require(std::isfinite(r.value.value), kEntry, "the white point is a finite number");
    } else {
        const ColorParameter fresh;
        for (size_t i = 0; i < color.displayPrimaries.size(); ++i)
            fuzzsupport::Require(color.displayPrimaries[i].value.value == fresh.displayPrimaries[i].value.value, kEntry,
                                 "a refused profile changes nothing");
    }
    // Primaries known already are kept.
    const ColorParameter before = color;
    color.ParseIccProfile(profile.data(), profile.size());
    if (before.hasPrimaries) {
        for (size_t i = 0; i < color.displayPrimaries.size(); ++i)
            fuzzsupport::Require(color.displayPrimaries[i].value.value == before.displayPrimaries[i].value.value, kEntry,
                                 "known primaries are kept");
    }
    return 0;
}
