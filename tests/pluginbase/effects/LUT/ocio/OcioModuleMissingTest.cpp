// The LUT effect's OpenColorIO module that cannot be loaded (this program looks for it in a folder
// that does not exist): there is no configuration, the log says why, and no LUT bakes or crashes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/log/CLog.h"
#include "pluginbase/effects/LUT/OCIOConfig.h"

TEST(MissingOcioModule, NoConfigurationAndTheLogSaysWhy) {
    std::string said;
    CLogSetLogFunc([&said](const CLogRecord& record) { said += record.formatted + "\n"; });
    OCIOConfig& config = OCIOConfig::Instance();
    EXPECT_FALSE(config.Init(PM_TEST_SOURCE_OCIO_CONFIG));
    EXPECT_FALSE(config.IsLoaded());
    EXPECT_FALSE(config.AddLutColorSpace("look", "/nonexistent/look.spi3d"));
    EXPECT_EQ(config.UpdateOCIOGLState("look", "/nonexistent/look.spi3d"), nullptr);
    CLogSetLogFunc({});
    EXPECT_NE(said.find("OCIOConfig Init failed"), std::string::npos) << said;
    EXPECT_NE(said.find("the colour module could not be loaded"), std::string::npos) << said;
    EXPECT_NE(said.find("no-such-folder/libOcioTables.so"), std::string::npos) << said;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) EXPECT_EQ(line.find("libOpenColorIO"), std::string::npos);
}
