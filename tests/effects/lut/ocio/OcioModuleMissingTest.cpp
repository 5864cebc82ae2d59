// The LUT effect's OpenColorIO module that cannot be loaded (this program looks for it in a folder
// that does not exist): there is no configuration, the log says why, and no LUT bakes or crashes.
#include <gtest/gtest.h>

#include <string>

#include "src/effects/lut/OCIOConfig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MappedLibraries.h"

TEST(MissingOcioModule, NoConfigurationAndTheLogSaysWhy) {
    std::string said;
    {
        const testsupport::LogCapture log;
        OCIOConfig& config = OCIOConfig::Instance();
        EXPECT_FALSE(config.Init(PM_TEST_SOURCE_OCIO_CONFIG));
        EXPECT_FALSE(config.IsLoaded());
        EXPECT_FALSE(config.AddLutColorSpace("look", "/nonexistent/look.spi3d"));
        EXPECT_EQ(config.UpdateOCIOGLState("look", "/nonexistent/look.spi3d"), nullptr);
        said = log.All();
    }
    EXPECT_NE(said.find("OCIOConfig Init failed"), std::string::npos) << said;
    EXPECT_NE(said.find("the colour module could not be loaded"), std::string::npos) << said;
    EXPECT_NE(said.find("no-such-folder/libOcioTables.so"), std::string::npos) << said;
    EXPECT_FALSE(testsupport::LibraryMapped("libOpenColorIO"));
}
