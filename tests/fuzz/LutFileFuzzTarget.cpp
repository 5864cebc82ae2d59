// Fuzz entry of the LUT file readers: the input's first byte picks a file extension (".cube", which
// we read ourselves, or a format OpenColorIO reads for us) and the rest becomes a LUT file loaded the
// way the LUT effect loads one. A rejected file leaves no table; an accepted one holds a table of its
// promised edge with finite values, and a ".cube" file gives exactly what the in-memory reader makes
// of the same text (the two share the grammar but not the line reading).

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "src/effects/lut/LUTData.h"
#include "src/effects/lut/LUTReader.h"
#include "src/effects/lut/OCIOConfig.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEntry = "fuzz_lut_files";

void Require(bool condition, const char* what) {
    fuzzsupport::Require(condition, kEntry, what);
}

// ".cube" twice (any case) so the reader of our own takes half the inputs; the rest are formats
// OpenColorIO recognises by extension.
constexpr const char* kExtensions[] = {"cube", "CUBE", "3dl", "csp", "spi1d", "spi3d", "spimtx", "cc",
                                       "ccc",  "cdl",  "clf", "ctf", "cub",   "vf",    "mga",    "hdl"};
constexpr size_t kExtensionCount = sizeof(kExtensions) / sizeof(kExtensions[0]);

bool AllFinite(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Tables beyond edge 64 take long to fill; the grammar is the same for them.
    if (size == 0 || size > (1u << 20)) return 0;
    fuzzsupport::QuietLog();
    static const bool configured = [] {
        // OpenColorIO would otherwise answer a later input at the same path from its file cache.
        ::setenv("OCIO_DISABLE_ALL_CACHES", "1", 1);
        return OCIOConfig::Instance().Init(PM_OCIO_CONFIG);
    }();
    Require(configured, "the colour configuration loads");

    const std::string extension = kExtensions[data[0] % kExtensionCount];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzzsupport::ScratchFolder scratch("pm-fuzz-lut");
    const fs::path path = scratch.Path() / ("table." + extension);
    fuzzsupport::WriteFile(path, data + 1, size - 1);

    // Each input gets a colour space of its own: the name is how a LUT is kept apart from others.
    static unsigned long count = 0;
    auto lut = std::make_shared<LUTData>("fuzz-" + std::to_string(++count), path.string());
    const bool loaded = LoadLUTData(lut);
    if (count % 256 == 0) {
        // Keeps the configuration from growing one colour space per input.
        Require(OCIOConfig::Instance().Init(PM_OCIO_CONFIG), "the colour configuration reloads");
    }
    const bool isCube = extension == "cube" || extension == "CUBE";

    if (!loaded) {
        Require(lut->data == nullptr, "a rejected file leaves no table");
    } else {
        Require(lut->data != nullptr, "an accepted file has a table");
        Require(!lut->is2D, "only pictures give a two-dimensional table");
        Require(lut->isOCIO == !isCube, "the table comes from the reader its extension names");
        if (isCube) {
            Require(lut->size >= 2 && lut->size <= 256, "a cube table has an edge of 2 to 256");
        } else {
            Require(lut->size == OCIOConfig::kTableEdge, "a colour-configuration table has its fixed edge");
        }
        const size_t entries = static_cast<size_t>(lut->size) * lut->size * lut->size;
        Require(AllFinite(lut->data.get(), entries * 3), "every table value is finite");
    }

    // The file's lines end at a zero byte, the text's do not: only texts without one must agree.
    if (isCube && std::memchr(text.data(), 0, text.size()) == nullptr) {
        std::unique_ptr<float[]> table;
        int edge = 0;
        std::array<float, 3> domainMin{};
        std::array<float, 3> domainMax{};
        const bool parsed = ParseCubeText(text, table, edge, domainMin, domainMax);
        Require(parsed == loaded, "the file and the text reader agree on accepting");
        if (parsed) {
            Require(edge == lut->size, "the file and the text reader agree on the edge");
            Require(domainMin == lut->domainMin && domainMax == lut->domainMax,
                    "the file and the text reader agree on the domain");
            const size_t values = static_cast<size_t>(edge) * edge * edge * 3;
            Require(std::memcmp(table.get(), lut->data.get(), values * sizeof(float)) == 0,
                    "the file and the text reader give the same table");
        }
    }
    return 0;
}
