#include <gtest/gtest.h>

#include <atomic>

#include <sys/resource.h>

#include <opencv2/imgproc.hpp>

#include "src/inference/imageai/VideoAICache.h"
#include "src/ai/effects/SuperResolutionImageFilter.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/SrTestSupport.h"

namespace {

using imageaitest::LogCapture;
using srtest::RandomImage;
using srtest::SrHost;

// Minor page faults of the process so far (pages mapped in on first touch).
long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

cv::Mat Nearest2x(const cv::Mat& image) {
    cv::Mat doubled;
    cv::resize(image, doubled, cv::Size(), 2, 2, cv::INTER_NEAREST);
    return doubled;
}

class SuperResolutionFilter : public ::testing::Test {
protected:
    SrHost sr;
    std::atomic<bool> enabled{true};
    SuperResolutionImageFilter filter{sr.host, enabled};
};

TEST_F(SuperResolutionFilter, ThreeChannelsGiveThePredictionInOneTile) {
    sr.Load("invert", SrHost::RoomyHost());
    LogCapture log;
    const cv::Mat input = RandomImage(300, 200, CV_8UC3);
    cv::Mat output;
    std::vector<double> fractions;
    ASSERT_TRUE(filter.Filter(
        input, output, [&](double f) { fractions.push_back(f); }, nullptr));
    const cv::Mat expected = srtest::PredictInvert(input);
    srtest::FailureImages images("filter_three_channels");
    images.Keep(output, expected);
    ASSERT_EQ(output.size(), cv::Size(600, 400));
    EXPECT_EQ(cv::norm(output, expected, cv::NORM_INF), 0.0);
    EXPECT_EQ(log.Count("inference tile ("), 1);
    EXPECT_TRUE(log.Contains("[ImageAI]inference tile (1/1): "));
    EXPECT_TRUE(log.Contains("[ImageAI]Model Key    :invert_x2"));
    EXPECT_TRUE(log.Contains("[ImageAI]Model Scale  :2"));
    EXPECT_TRUE(log.Contains("[ImageAI]This picture is not full of same color."));
    EXPECT_TRUE(log.Contains("[ImageAI]Inference all tiles total: "));
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_EQ(filter.FailedTiles(), 0);
    EXPECT_FALSE(filter.WarmUpFirstTile());  // the processor never warms up
}

TEST_F(SuperResolutionFilter, FourChannelsKeepTheirAlphaThroughTheGreyRun) {
    sr.Load("smooth", SrHost::RoomyHost());
    LogCapture log;
    const cv::Mat input = RandomImage(130, 90, CV_8UC4, 21);
    cv::Mat output;
    int colourCalls = 0;
    int alphaCalls = 0;
    ASSERT_TRUE(filter.Filter(
        input, output, [&](double) { ++colourCalls; }, [&](double) { ++alphaCalls; }))
        << ::testing::PrintToString(log.Messages(LOGLEVEL_WARN))
        << ::testing::PrintToString(log.Messages(LOGLEVEL_ERROR));
    ASSERT_EQ(output.type(), CV_8UC4);
    // The colour run sees the colour under alpha 0 filled; every other pixel comes out as it was.
    const cv::Mat expected = Nearest2x(srtest::WithHiddenColourFilled(input));
    srtest::FailureImages images("filter_four_channels");
    images.Keep(output, expected);
    EXPECT_EQ(cv::norm(output, expected, cv::NORM_INF), 0.0);
    EXPECT_EQ(log.Count("[ImageAI]Super Resolution Filter: "), 2);  // colour run, then alpha run
    EXPECT_GT(colourCalls, 0);
    EXPECT_GT(alphaCalls, 0);
}

TEST_F(SuperResolutionFilter, ASingleColourIsFilledWithoutTheEngine) {
    sr.Load("invert", SrHost::RoomyHost());
    for (const cv::Scalar& colour : {cv::Scalar(10, 200, 30), cv::Scalar(77, 77, 77)}) {
        LogCapture log;
        const cv::Mat input(100, 70, CV_8UC3, colour);
        cv::Mat output;
        ASSERT_TRUE(filter.Filter(input, output, nullptr, nullptr));
        EXPECT_EQ(cv::norm(output, cv::Mat(200, 140, CV_8UC3, colour), cv::NORM_INF), 0.0);
        const std::string line = "[ImageAI]Maybe this picture is full of same color RGB(" +
                                 std::to_string(static_cast<int>(colour[0])) + "," +
                                 std::to_string(static_cast<int>(colour[1])) + "," +
                                 std::to_string(static_cast<int>(colour[2])) + ").";
        EXPECT_TRUE(log.Contains(line, LOGLEVEL_INFO)) << line;
        EXPECT_FALSE(log.Contains("DoInference"));
        EXPECT_FALSE(log.Contains("inference tile ("));
    }
    // One different byte anywhere (here the last) is not a single colour.
    std::vector<uint8_t> bytes(3 * 5000, 9);
    std::array<uint8_t, 3> found{};
    EXPECT_TRUE(SuperResolutionImageFilter::IsSingleColour(bytes.data(), bytes.size(), found));
    bytes.back() = 8;
    EXPECT_FALSE(SuperResolutionImageFilter::IsSingleColour(bytes.data(), bytes.size(), found));
    EXPECT_EQ(found, (std::array<uint8_t, 3>{9, 9, 9}));
}

TEST_F(SuperResolutionFilter, RefusesWhatItCannotRun) {
    LogCapture log;
    cv::Mat output(3, 3, CV_8UC3, cv::Scalar(1, 2, 3));
    const cv::Mat before = output.clone();
    EXPECT_FALSE(filter.Filter(cv::Mat(), output, nullptr, nullptr));
    EXPECT_FALSE(filter.Filter(RandomImage(40, 40, CV_8UC1), output, nullptr, nullptr));
    EXPECT_FALSE(filter.Filter(RandomImage(40, 40, CV_8UC2), output, nullptr, nullptr));
    EXPECT_EQ(log.Count("[ImageAI]filter() input_mat channel is not equal 3,4.", LOGLEVEL_ERROR), 2);
    // No model loaded: the plan block with zero tiles, then false.
    EXPECT_FALSE(filter.Filter(RandomImage(40, 40, CV_8UC3), output, nullptr, nullptr));
    EXPECT_TRUE(log.Contains("[ImageAI]Tile Count   :    0 x    0"));
    EXPECT_FALSE(filter.LastError().empty());
    EXPECT_EQ(cv::norm(output, before, cv::NORM_INF), 0.0);
}

TEST_F(SuperResolutionFilter, TheRunFlagCancelsAtEveryLevel) {
    sr.Load("invert", SrHost::RoomyHost());
    LogCapture log;
    enabled = false;
    cv::Mat output;
    EXPECT_FALSE(filter.Filter(RandomImage(80, 80, CV_8UC3), output, nullptr, nullptr));
    EXPECT_TRUE(log.Contains("[ImageAI]filter was canceled by user.", LOGLEVEL_INFO));
    EXPECT_FALSE(filter.FilterPri(RandomImage(80, 80, CV_8UC3), output, nullptr));
    EXPECT_TRUE(log.Contains("[ImageAI]filterPri was canceled by user.", LOGLEVEL_INFO));
    EXPECT_TRUE(output.empty());
}

TEST_F(SuperResolutionFilter, FailedTilesAreReportedNotSilent) {
    // The 2x model listed as 4x: the engine refuses every run, tiles are resized instead.
    sr.Load("mislabelled", SrHost::RoomyHost(), "x4");
    LogCapture log;
    const cv::Mat input = RandomImage(120, 100, CV_8UC3);
    cv::Mat output;
    ASSERT_TRUE(filter.Filter(input, output, nullptr, nullptr));
    EXPECT_EQ(output.size(), cv::Size(480, 400));
    EXPECT_GT(filter.FailedTiles(), 0);
    EXPECT_NE(filter.LastError().find("tiles failed inference and hold a bicubic enlargement."),
              std::string::npos);
    EXPECT_TRUE(log.Contains("tiles failed inference and hold a bicubic enlargement.", LOGLEVEL_WARN));
}

TEST_F(SuperResolutionFilter, FailedTilesOfBothRunsCountForFourChannels) {
    sr.Load("mislabelled", SrHost::RoomyHost(), "x4");
    cv::Mat output;
    // Every colour tile fails; the opaque alpha is one colour and is filled without the engine.
    cv::Mat opaque = RandomImage(120, 100, CV_8UC4, 8);
    opaque.forEach<cv::Vec4b>([](cv::Vec4b& pixel, const int*) { pixel[3] = 255; });
    ASSERT_TRUE(filter.Filter(RandomImage(120, 100, CV_8UC3, 8), output, nullptr, nullptr));
    const int colourTiles = filter.FailedTiles();
    ASSERT_GT(colourTiles, 0);
    ASSERT_TRUE(filter.Filter(opaque, output, nullptr, nullptr));
    EXPECT_EQ(filter.FailedTiles(), colourTiles);
    EXPECT_NE(filter.LastError().find("tiles failed inference"), std::string::npos);
    // Both runs fail their tiles: counted together.
    ASSERT_TRUE(filter.Filter(RandomImage(120, 100, CV_8UC4, 9), output, nullptr, nullptr));
    EXPECT_EQ(filter.FailedTiles(), 2 * colourTiles);
    EXPECT_EQ(output.type(), CV_8UC4);
}

TEST_F(SuperResolutionFilter, VeryLargeOutputsGiveBackTheTileBuffers) {
    sr.Load("invert", SrHost::RoomyHost());
    for (const auto& [width, emptied] : {std::pair{4096, true}, std::pair{4095, false}}) {
        {
            std::shared_ptr<VideoAICache> cache = sr.host.LockCache();
            cache->inputPlanes.assign(12, 0.5f);
            cache->outputPlanes.assign(48, 0.5f);
            sr.host.UnlockCache();
        }
        cv::Mat output;
        ASSERT_TRUE(filter.Filter(cv::Mat(4, width, CV_8UC3, cv::Scalar(5, 6, 7)), output, nullptr, nullptr));
        std::shared_ptr<VideoAICache> cache = sr.host.LockCache();
        EXPECT_EQ(cache->inputPlanes.empty(), emptied) << width;
        EXPECT_EQ(cache->outputPlanes.empty(), emptied) << width;
        sr.host.UnlockCache();
    }
}

// A picture whose output is larger than any size the allocator keeps in its heap (so a fresh one is
// mapped anew and faulted in page by page): the second pass of the same size writes into the first
// pass's picture once its holder has let it go, and a picture still held is never written again.
TEST_F(SuperResolutionFilter, PassesOfOneSizeReuseTheReleasedPicture) {
    sr.Load("smooth", SrHost::RoomyHost());
    const cv::Mat first = RandomImage(2100, 2000, CV_8UC3, 31);
    const cv::Mat second = RandomImage(2100, 2000, CV_8UC3, 32);
    const long outputPages = static_cast<long>(first.total() * 3 * 4 / 4096);
    cv::Mat held;
    ASSERT_TRUE(filter.Filter(first, held, nullptr, nullptr));
    const cv::Mat heldCopy = held.clone();

    // Held: the next pass gets a picture of its own.
    cv::Mat output;
    ASSERT_TRUE(filter.Filter(second, output, nullptr, nullptr));
    EXPECT_NE(output.data, held.data);
    EXPECT_EQ(cv::norm(held, heldCopy, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(output, Nearest2x(second), cv::NORM_INF), 0.0);

    // Let go: the next pass maps in almost nothing (the first passes set up the runtime's memory).
    held.release();
    output.release();
    const long before = MinorFaults();
    ASSERT_TRUE(filter.Filter(first, output, nullptr, nullptr));
    const long faults = MinorFaults() - before;
    EXPECT_LT(faults, outputPages / 4) << "output pages: " << outputPages;
    EXPECT_EQ(cv::norm(output, heldCopy, cv::NORM_INF), 0.0);
}

}  // namespace
