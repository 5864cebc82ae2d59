// Fuzz entry of the source density readers: the input is a source picture file (JPEG with a JFIF
// marker, PNG with a pHYs chunk, or anything else). The readers never throw and give a unit the
// writers know.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "FuzzSupport.h"
#include "src/base/imageoutput/JfifDpiInfo.h"
#include "src/base/imageoutput/PngDpiInfo.h"
#include "src/base/imageoutput/SourceDpi.h"

namespace {

constexpr const char* kEntry = "fuzz_dpi";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::QuietLog();
    fuzzsupport::ScratchFolder scratch("pm-fuzz-dpi");
    const std::filesystem::path source = scratch.Path() / "source";
    fuzzsupport::WriteFile(source, data, size);

    const SourceDpi dpi = ReadSourceDpi(source.string());
    fuzzsupport::Require(dpi.unit >= DpiUnitNone && dpi.unit <= DpiUnitMetre, kEntry, "the unit is known");
    fuzzsupport::Require(dpi.x >= 0 && dpi.y >= 0, kEntry, "densities are not negative");

    JfifDpiInfo jfif;
    if (jfif.open(source.string())) {
        fuzzsupport::Require(jfif.densityUnit >= 0 && jfif.densityUnit <= 255, kEntry, "the JFIF unit is a byte");
    }
    if (PngDpiInfo::isValidPng(source.string())) {
        int x = -1, y = -1;
        (void)PngDpiInfo::readDpi(source.string(), x, y);
    }
    return 0;
}
