// libheif comes into the process with the first HEIF picture, not with the program, and the picture
// then decodes as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include <opencv2/core.hpp>

#include "src/decoders/heic/HEICDecoding.h"
#include "tests/support/MappedLibraries.h"
#include "src/platform/heif/HeifLibrary.h"

namespace {

void Fail(const std::string& why) {
    std::cerr << why << std::endl;
    std::exit(1);
}

// The first picture in a process that has decoded none: libheif comes with it, and it decodes.
void DecodeTheFirstPicture() {
    if (testsupport::LibraryMapped("libheif.so")) Fail("libheif was mapped before any picture");
    if (HeifLibrary::Loaded()) Fail("libheif was loaded before any picture");
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    const std::shared_ptr<cv::Mat> thumb = HEICThumb(PM_STILL_FIXTURE_DIR "/alpha.heic", &width, &height, &channels);
    if (!thumb || thumb->empty()) Fail("the thumbnail did not decode");
    if (channels != 4) Fail("the alpha channel was lost");
    const std::shared_ptr<cv::Mat> picture = HEICDecodeWithPath(PM_STILL_FIXTURE_DIR "/alpha.heic");
    if (!picture || picture->cols != width || picture->rows != height || picture->channels() != 4) {
        Fail("the picture did not decode with its size and alpha");
    }
    if (!testsupport::LibraryMapped("libheif.so")) Fail("libheif is not mapped after a picture");
    if (!HeifLibrary::Loaded() || !HeifLibrary::Error().empty()) Fail("Loaded or Error disagree");
    std::exit(0);
}

}  // namespace

TEST(HeifLibrary, LoadedByTheFirstPictureWhichThenDecodes) {
    // A process of its own (the test program started again for this case), since another case in
    // this one may have loaded libheif already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DecodeTheFirstPicture(), ::testing::ExitedWithCode(0), "");
}

// A file that is not HEIF at all still loads the library only to be told so, and is refused softly.
TEST(HeifLibrary, AFileThatIsNotHeifGivesNoPicture) {
    EXPECT_EQ(HEICDecodeWithPath(PM_STILL_FIXTURE_DIR "/not_heif.heic"), nullptr);
    EXPECT_TRUE(HeifLibrary::Error().empty());
}
