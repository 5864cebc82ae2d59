// libheif that cannot be loaded (this program looks for it in a folder that does not exist): a HEIC
// picture gives no picture and the log says why, libheif's functions give their failures, and
// nothing crashes.
#include <gtest/gtest.h>

#include <string>

#include <libheif/heif.h>
#include <opencv2/core.hpp>

#include "src/decoders/heic/HEICDecoding.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MappedLibraries.h"
#include "src/platform/heif/HeifLibrary.h"

namespace {

const std::string kPicture = PM_STILL_FIXTURE_DIR "/photo_thumb.heic";

}  // namespace

TEST(MissingHeif, APictureGivesNoPictureAndTheLogSaysWhy) {
    for (const bool thumbnail : {false, true}) {
        std::shared_ptr<cv::Mat> picture;
        std::string said;
        {
            const testsupport::LogCapture log;
            picture = thumbnail ? HEICThumb(kPicture) : HEICDecodeWithPath(kPicture);
            said = log.All();
        }
        EXPECT_EQ(picture, nullptr) << thumbnail;
        EXPECT_NE(said.find("the HEIF library could not be loaded"), std::string::npos) << said;
        EXPECT_NE(said.find("no-such-folder/libheif.so"), std::string::npos) << said;
    }
    EXPECT_NE(HeifLibrary::Error().find("the HEIF library could not be loaded: "), std::string::npos);
    EXPECT_FALSE(HeifLibrary::Loaded());
    EXPECT_FALSE(testsupport::LibraryMapped("libheif.so"));
}

TEST(MissingHeif, FunctionsGiveLibheifsOwnFailures) {
    EXPECT_EQ(heif_context_alloc(), nullptr);
    EXPECT_EQ(heif_decoding_options_alloc(), nullptr);
    const uint8_t box[12] = {0, 0, 0, 12, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'};
    EXPECT_EQ(heif_check_filetype(box, sizeof box), heif_filetype_no);
    heif_image_handle* handle = nullptr;
    const heif_error error = heif_context_get_primary_image_handle(nullptr, &handle);
    EXPECT_NE(error.code, heif_error_Ok);
    ASSERT_NE(error.message, nullptr);
    EXPECT_STREQ(error.message, "the HEIF library could not be loaded");
    EXPECT_EQ(handle, nullptr);
    heif_context_free(nullptr);  // no effect, no crash
    heif_image_release(nullptr);
    EXPECT_FALSE(testsupport::LibraryMapped("libheif.so"));
}
