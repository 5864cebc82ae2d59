// The consuming resize gives cv::resize's pixels exactly, banded or not.

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/ai/effects/ConsumingResize.h"

namespace {

// Checks the pixels against a plain cv::resize and the choice of road against BandRows, since a
// wrongly chosen single call would still give equal pixels and hide itself.
TEST(ConsumingResize, GivesTheSamePixelsAsOneCall) {
    struct Case {
        cv::Size from, to;
        bool banded;
    } cases[] = {
        {{1500, 1125}, {1024, 768}, true},   // the capped enlargement's 375 : 256 (24000 -> 16384)
        {{3000, 2250}, {2048, 1536}, true},  // the same, several bands
        {{2000, 1200}, {1000, 600}, true},   // halving
        {{1001, 777}, {640, 480}, false},    // no power-of-two period: one call
        {{640, 480}, {1000, 750}, false},    // enlargement: one call
    };
    cv::RNG rng(3);
    for (const Case& c : cases) {
        cv::Mat picture(c.from, CV_8UC3);
        rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
        cv::Mat expected;
        cv::resize(picture, expected, c.to, 0, 0, cv::INTER_LINEAR);
        EXPECT_EQ(ConsumingResize::BandRows(c.from.height, c.to.height) > 0, c.banded) << c.from << c.to;
        // Run works on a deep copy, so nothing it does to its source can reach `picture`.
        cv::Mat consumed = picture.clone();
        const cv::Mat actual = ConsumingResize::Run(consumed, c.to);
        ASSERT_EQ(actual.size(), c.to);
        ASSERT_EQ(actual.type(), CV_8UC3);
        EXPECT_EQ(cv::norm(actual, expected, cv::NORM_INF), 0.0) << c.from << " to " << c.to;
    }
}

TEST(ConsumingResize, BandsAreWholePeriodsOfTheRatio) {
    // Divided by 48, 18000 : 12288 is 375 : 256, so one period gives 256 rows.
    EXPECT_EQ(ConsumingResize::BandRows(18000, 12288), 256);  // 375 rows in, 256 out
    EXPECT_EQ(ConsumingResize::BandRows(1200, 600), 256);
    // Equal heights leave nothing to band.
    EXPECT_EQ(ConsumingResize::BandRows(600, 600), 0);
    // Divided by 3 this is 259 : 160, and 160 is no power of two.
    EXPECT_EQ(ConsumingResize::BandRows(777, 480), 0);
}

}  // namespace
