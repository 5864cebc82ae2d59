/*
 * Checks how a picture gets its set of reduced copies, keyed by scale. The fixture supplies the GL
 * environment in which BuildMipmaps makes the levels, and the tests read them back as host images
 * and compare sizes and pixels. The ratio rule is plain arithmetic, so its test runs without a
 * device.
 */
#include <memory>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "Decoder/CVFrame.h"
#include "player/ImageCacheStore.h"
#include "player/ImagePlayer.h"
#include "pluginbase/OpenGL/GLEnvironment.h"
#include "tests/pluginbase/OpenGL/GLTestSupport.h"

namespace {

class Mipmaps : public CurrentDeviceTest {
protected:
    Mipmaps() : CurrentDeviceTest("Mipmaps") {}
};

TEST_F(Mipmaps, ALargePictureGetsHalvingLevelsDrawnOnTheGPU) {
    LogCapture log;
    // Left half red, right half blue: each level keeps the halves.
    auto mat = std::make_shared<cv::Mat>(3000, 4000, CV_8UC3, cv::Scalar(255, 0, 0));
    (*mat)(cv::Rect(2000, 0, 2000, 3000)).setTo(cv::Scalar(0, 0, 255));
    auto frame = CVFrame::Create(mat);
    ImageCacheStore store;
    store.StoreSource("picture", frame);
    MipmapSet set = ImagePlayer::BuildMipmaps(*env, &store, frame);
    EXPECT_TRUE(log.Contains("Mipmap Ratios: 0.5   0.25   0.125   0.0625   "));
    // Four reduced levels plus the source frame itself, which is stored under 1.0 and not copied.
    ASSERT_EQ(set.size(), 5u);
    EXPECT_EQ(set[ValueKey(1.0)], frame);
    for (double r : {0.5, 0.25, 0.125, 0.0625}) {
        auto level = std::dynamic_pointer_cast<CVFrame>(set[ValueKey(r)]);
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(level->HasMat());
        const cv::Mat& image = *level->GetMat();
        // The cast truncates: at 0.0625 a height of 3000 gives 187.5, so 187 rows are expected.
        EXPECT_EQ(image.cols, static_cast<int>(4000 * r)) << r;
        EXPECT_EQ(image.rows, static_cast<int>(3000 * r)) << r;
        // Top row first, left half red, right half blue.
        const uint8_t* leftPixel = image.ptr<uint8_t>(1) + image.channels();
        const cv::Vec3b left(leftPixel[0], leftPixel[1], leftPixel[2]);
        // One pixel in from the bottom right, as the left sample is from the top left.
        const uint8_t* right = image.ptr<uint8_t>(image.rows - 2) + (image.cols - 2) * image.channels();
        EXPECT_EQ(left, cv::Vec3b(255, 0, 0)) << r;
        EXPECT_EQ(cv::Vec3b(right[0], right[1], right[2]), cv::Vec3b(0, 0, 255)) << r;
    }
    // Building with a store also files the set there, to be found again by the source frame.
    MipmapSet found;
    EXPECT_TRUE(store.FindMipmaps(frame, found));
    EXPECT_EQ(found.size(), 5u);
}

TEST_F(Mipmaps, ASmallPictureKeepsOnlyItself) {
    LogCapture log;
    auto frame = CVFrame::Create(std::make_shared<cv::Mat>(200, 300, CV_8UC3, cv::Scalar(1, 2, 3)));
    MipmapSet set = ImagePlayer::BuildMipmaps(*env, nullptr, frame);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.begin()->first, ValueKey(1.0));
    EXPECT_TRUE(log.Contains("Mipmap Ratios: "));
    // No frame, or a frame without a picture, gives an empty set, not one holding just 1.0.
    EXPECT_TRUE(ImagePlayer::BuildMipmaps(*env, nullptr, nullptr).empty());
    EXPECT_TRUE(ImagePlayer::BuildMipmaps(*env, nullptr, CVFrame::Create()).empty());
}

TEST(MipmapRatios, StopBeforeTheLongerSideReaches180) {
    struct Case {
        double width, height;
        // A level counts only while its longer side stays above 180: 360 halves to exactly 180 and
        // gets none, 362 gives 181 and gets one, and a height of 1000 gives 500 and 250 but not
        // 125.
        size_t count;
    } cases[] = {{4000, 3000, 4}, {300, 200, 0}, {360, 100, 0}, {362, 100, 1}, {100, 1000, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(ImagePlayer::MipmapRatios(PairF(c.width, c.height)).size(), c.count)
            << c.width << "x" << c.height;
}

}  // namespace
