// OpenColorIO comes into the process with the first colour configuration, through the LUT effect's
// module, and an OpenColorIO LUT then bakes as before.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "src/effects/lut/OCIOConfig.h"
#include "tests/support/MappedLibraries.h"

namespace {

void Fail(const std::string& why) {
    std::cerr << why << std::endl;
    std::exit(1);
}

// An identity in Sony's ".spi3d" form (read by OpenColorIO only) in a fresh private folder.
std::string WriteIdentity() {
    std::string folder = (std::filesystem::temp_directory_path() / "pm-ocio-XXXXXX").string();
    if (!mkdtemp(folder.data())) Fail("no temporary folder");
    const std::string path = folder + "/identity.spi3d";
    std::ofstream out(path);
    out << "SPILUT 1.0\n3 3\n32 32 32\n";
    for (int r = 0; r < 32; ++r)
        for (int g = 0; g < 32; ++g)
            for (int b = 0; b < 32; ++b) {
                char row[128];
                std::snprintf(row, sizeof row, "%d %d %d %.7f %.7f %.7f\n", r, g, b, r / 31.0, g / 31.0, b / 31.0);
                out << row;
            }
    return path;
}

// The first configuration in a process that has made none: OpenColorIO comes with it, and a LUT
// it reads bakes to the identity on the table's grid.
void BakeTheFirstTable() {
    const std::string lut = WriteIdentity();
    if (testsupport::LibraryMapped("libOpenColorIO.so") || testsupport::LibraryMapped("libOcioTables.so")) Fail("OpenColorIO was mapped before any LUT");
    OCIOConfig& config = OCIOConfig::Instance();
    if (!config.Init(PM_TEST_SOURCE_OCIO_CONFIG)) Fail("the configuration did not load");
    if (!testsupport::LibraryMapped("libOpenColorIO.so") || !testsupport::LibraryMapped("libOcioTables.so")) Fail("OpenColorIO is not mapped after the load");
    const std::unique_ptr<float[]> table = config.UpdateOCIOGLState("identity", lut);
    std::filesystem::remove_all(std::filesystem::path(lut).parent_path());
    if (!table) Fail("no table");
    constexpr int edge = OCIOConfig::kTableEdge;
    double worst = 0.0;
    for (int k = 0; k < edge * edge * edge; ++k) {
        const int index[3] = {k % edge, (k / edge) % edge, k / (edge * edge)};
        for (int c = 0; c < 3; ++c) {
            const double grid = OCIOConfig::kGridLower + OCIOConfig::kGridSpan * index[c] / (edge - 1);
            worst = std::max(worst, std::abs(table[k * 3 + c] - std::clamp(grid, 0.0, 1.0)));
        }
    }
    if (worst > 1e-4) Fail("the table is not the identity: " + std::to_string(worst));
    // A file OpenColorIO cannot read gives no table, and the configuration stays.
    if (config.UpdateOCIOGLState("garbage", "/nonexistent/look.3dl") != nullptr) Fail("a table from nothing");
    if (!config.IsLoaded()) Fail("the configuration was lost");
    std::exit(0);
}

}  // namespace

TEST(OcioModule, LoadedByTheFirstConfigurationWhichThenBakesTables) {
    // A process of its own (the test program started again for this case).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(BakeTheFirstTable(), ::testing::ExitedWithCode(0), "");
}
