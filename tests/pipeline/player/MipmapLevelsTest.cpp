// The screen levels: area downscales of the picture within a stated tolerance, made only when
// asked for, each once however many threads ask.

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/pipeline/player/MipmapLevels.h"
#include "tests/gl/opengl/GLTestSupport.h"

namespace {

// Noise, one-pixel stripes and a hard edge: content where a filter that is not an area average
// (a bilinear tap between two pixels, say) shows at once.
std::shared_ptr<cv::Mat> Pattern(int width, int height) {
    auto mat = std::make_shared<cv::Mat>(height, width, CV_8UC3);
    cv::RNG rng(11);
    rng.fill(*mat, cv::RNG::UNIFORM, 0, 256);
    for (int y = 0; y < height / 3; ++y) {
        auto* row = mat->ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) row[x] = x % 2 ? cv::Vec3b(255, 255, 255) : cv::Vec3b(0, 0, 0);
    }
    for (int y = height / 3; y < 2 * height / 3; ++y) {
        auto* row = mat->ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) row[x] = y % 2 ? cv::Vec3b(250, 10, 120) : cv::Vec3b(5, 240, 60);
    }
    (*mat)(cv::Rect(width / 2, 2 * height / 3, width - width / 2, height - 2 * height / 3))
        .setTo(cv::Scalar::all(0));
    return mat;
}

// The exact area average in double precision: each level pixel is the mean of the picture over
// the rectangle it covers, partly covered pixels weighted by the part covered.
cv::Mat AreaReference(const cv::Mat& picture, int width, int height) {
    const double sx = static_cast<double>(picture.cols) / width;
    const double sy = static_cast<double>(picture.rows) / height;
    const auto weights = [](int index, double step, int limit) {
        std::vector<std::pair<int, double>> taps;
        const double from = index * step, to = (index + 1) * step;
        for (int i = static_cast<int>(std::floor(from)); i < std::min(limit, static_cast<int>(std::ceil(to)));
             ++i) {
            const double w = std::min(to, i + 1.0) - std::max(from, static_cast<double>(i));
            if (w > 0) taps.emplace_back(i, w);
        }
        return taps;
    };
    cv::Mat out(height, width, CV_64FC3);
    for (int y = 0; y < height; ++y) {
        const auto rows = weights(y, sy, picture.rows);
        for (int x = 0; x < width; ++x) {
            const auto cols = weights(x, sx, picture.cols);
            cv::Vec3d sum(0, 0, 0);
            double total = 0;
            for (const auto& [r, wr] : rows) {
                const auto* row = picture.ptr<cv::Vec3b>(r);
                for (const auto& [c, wc] : cols) {
                    sum += cv::Vec3d(row[c]) * (wr * wc);
                    total += wr * wc;
                }
            }
            out.at<cv::Vec3d>(y, x) = sum / total;
        }
    }
    return out;
}

TEST(MipmapLevels, EachLevelIsTheAreaAverageOfThePictureWithinTwoCodeValues) {
    // Even sides, odd sides and one odd side: halvings that are exact and ones that are not.
    const cv::Size sizes[] = {{1600, 1200}, {1601, 1203}, {1203, 800}};
    for (const cv::Size& size : sizes) {
        auto picture = Pattern(size.width, size.height);
        MipmapLevels levels(CVFrame::Create(picture));
        // Every level, each from the picture or from a level whose sides are whole multiples of its own.
        const std::vector<ValueKey> ratios = MipmapLevels::Ratios(PairF(size.width, size.height));
        levels.Make(ratios);
        const MipmapSet made = levels.Made();
        ASSERT_EQ(made.size(), ratios.size() + 1);
        for (const auto& [ratio, level] : made) {
            if (ratio == ValueKey(1.0)) continue;
            auto host = std::dynamic_pointer_cast<CVFrame>(level);
            ASSERT_TRUE(host && host->HasMat());
            const cv::Mat& image = *host->GetMat();
            ASSERT_EQ(image.cols, static_cast<int>(size.width * ratio.value));
            ASSERT_EQ(image.rows, static_cast<int>(size.height * ratio.value));
            ASSERT_EQ(image.type(), CV_8UC3);
            cv::Mat actual;
            image.convertTo(actual, CV_64FC3);
            const cv::Mat reference = AreaReference(*picture, image.cols, image.rows);
            const double worst = cv::norm(actual, reference, cv::NORM_INF);
            const double mean = cv::norm(actual, reference, cv::NORM_L1) / (image.total() * 3.0);
            if (worst > 2.0 || mean > 0.5) {
                cv::Mat expected;
                reference.convertTo(expected, CV_8UC3);
                const std::string name = testing::TempDir() + "/level_" + std::to_string(size.width) + "_" +
                                         std::to_string(image.cols);
                cv::imwrite(name + "_actual.png", image);
                cv::imwrite(name + "_expected.png", expected);
            }
            EXPECT_LE(worst, 2.0) << size << " level " << ratio.value;
            EXPECT_LE(mean, 0.5) << size << " level " << ratio.value;
        }
    }
}

TEST(MipmapLevels, OnlyTheLevelsAZoomAsksForAreMade) {
    auto picture = std::make_shared<cv::Mat>(3000, 4000, CV_8UC3, cv::Scalar(10, 20, 30));
    auto frame = CVFrame::Create(picture);
    MipmapLevels levels(frame);
    EXPECT_EQ(levels.Picture(), frame);
    EXPECT_EQ(levels.Made().size(), 1u);
    ValueKey ratio;
    ASSERT_TRUE(levels.LevelFor(ValueKey(0.2), ratio));
    EXPECT_EQ(ratio, ValueKey(0.25));
    // The quarter is made from the picture, and from nothing else.
    EXPECT_EQ(levels.WorkFor({ratio}), 4000.0 * 3000);
    EXPECT_EQ(levels.Made().size(), 1u);

    ValueKey key;
    std::shared_ptr<VideoFrame> level;
    ASSERT_TRUE(levels.Get(ValueKey(0.2), key, level));
    EXPECT_EQ(key, ValueKey(0.25));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetWidth(), 1000);
    MipmapSet made = levels.Made();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made.count(ValueKey(0.25)), 1u);
    // A zoom at or above 1 draws from the picture itself; nothing is made for it.
    ASSERT_TRUE(levels.Get(ValueKey(1.5), key, level));
    EXPECT_EQ(key, ValueKey(1.0));
    EXPECT_EQ(level, frame);
    // The eighth is made from the quarter, whose sides are twice its own, and once.
    EXPECT_EQ(levels.WorkFor({ValueKey(0.125)}), 1000.0 * 750);
    ASSERT_TRUE(levels.Get(ValueKey(0.1), key, level));
    EXPECT_EQ(key, ValueKey(0.125));
    EXPECT_EQ(levels.Made().size(), 3u);
    std::shared_ptr<VideoFrame> again;
    ASSERT_TRUE(levels.Get(ValueKey(0.1), key, again));
    EXPECT_EQ(again, level);
    EXPECT_EQ(levels.WorkFor({ValueKey(0.125)}), 0.0);
}

TEST(MipmapLevels, ALevelOfOddSidesIsMadeFromThePicture) {
    // 1001 x 601: the half is 500 x 300, the quarter 250 x 150, a whole half of the half.
    MipmapLevels levels(CVFrame::Create(std::make_shared<cv::Mat>(601, 1001, CV_8UC3, cv::Scalar::all(9))));
    levels.Make({ValueKey(0.5)});
    EXPECT_EQ(levels.WorkFor({ValueKey(0.25)}), 500.0 * 300);
    // 1203 x 800: the half is 601 x 400 and the quarter 300 x 200, not a whole part of it.
    MipmapLevels odd(CVFrame::Create(std::make_shared<cv::Mat>(800, 1203, CV_8UC3, cv::Scalar::all(9))));
    odd.Make({ValueKey(0.5)});
    EXPECT_EQ(odd.WorkFor({ValueKey(0.25)}), 1203.0 * 800);
}

TEST(MipmapLevels, MakingReportsTheShareDoneAfterEachLevel) {
    MipmapLevels levels(CVFrame::Create(std::make_shared<cv::Mat>(3000, 4000, CV_8UC3, cv::Scalar::all(7))));
    std::vector<double> reports;
    levels.Make({ValueKey(0.125), ValueKey(0.5)}, [&](double share) { reports.push_back(share); });
    // The half from the picture, then the eighth from the half.
    const double total = 4000.0 * 3000 + 2000.0 * 1500;
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_DOUBLE_EQ(reports[0], 4000.0 * 3000 / total);
    EXPECT_DOUBLE_EQ(reports[1], 1.0);
    EXPECT_EQ(levels.Made().size(), 3u);
    reports.clear();
    levels.Make({ValueKey(0.5)}, [&](double share) { reports.push_back(share); });
    EXPECT_TRUE(reports.empty());
}

TEST(MipmapLevels, ThreadsAskingForTheSameLevelGetTheOneMadeOnce) {
    MipmapLevels levels(
        CVFrame::Create(std::make_shared<cv::Mat>(2000, 3000, CV_8UC4, cv::Scalar(1, 2, 3, 4))));
    std::vector<std::shared_ptr<VideoFrame>> got(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i) {
        threads.emplace_back([&, i] {
            ValueKey key;
            levels.Get(ValueKey(0.1), key, got[i]);
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_NE(got[0], nullptr);
    for (const auto& frame : got) EXPECT_EQ(frame, got[0]);
    auto host = std::dynamic_pointer_cast<CVFrame>(got[0]);
    ASSERT_TRUE(host && host->HasMat());
    EXPECT_EQ(host->GetMat()->type(), CV_8UC4);
    EXPECT_EQ(host->GetMat()->at<cv::Vec4b>(5, 5), cv::Vec4b(1, 2, 3, 4));
}

TEST(MipmapLevels, ASmallPictureKeepsOnlyItselfAndNoPictureGivesNoLevels) {
    LogCapture log;
    auto frame = CVFrame::Create(std::make_shared<cv::Mat>(200, 300, CV_8UC3, cv::Scalar(1, 2, 3)));
    MipmapLevels small(frame);
    ValueKey key;
    std::shared_ptr<VideoFrame> level;
    ASSERT_TRUE(small.Get(ValueKey(0.1), key, level));
    EXPECT_EQ(key, ValueKey(1.0));
    EXPECT_EQ(level, frame);
    EXPECT_TRUE(log.Contains("Mipmap Ratios: "));
    for (const auto& none : {std::shared_ptr<VideoFrame>(), std::shared_ptr<VideoFrame>(CVFrame::Create())}) {
        MipmapLevels empty(none);
        EXPECT_TRUE(empty.Empty());
        EXPECT_EQ(empty.Picture(), nullptr);
        EXPECT_FALSE(empty.Get(ValueKey(1.0), key, level));
    }
}

TEST(MipmapLevels, GivenLevelsAreUsedAsTheyAre) {
    auto full = CVFrame::Create(std::make_shared<cv::Mat>(600, 800, CV_8UC3, cv::Scalar::all(1)));
    auto quarter = CVFrame::Create(std::make_shared<cv::Mat>(150, 200, CV_8UC3, cv::Scalar::all(2)));
    MipmapLevels levels(MipmapSet{{ValueKey(1.0), full}, {ValueKey(0.25), quarter}});
    ValueKey key;
    std::shared_ptr<VideoFrame> level;
    ASSERT_TRUE(levels.Get(ValueKey(0.3), key, level));
    EXPECT_EQ(key, ValueKey(1.0));
    ASSERT_TRUE(levels.Get(ValueKey(0.2), key, level));
    EXPECT_EQ(level, quarter);
    EXPECT_EQ(levels.Made().size(), 2u);
}

TEST(MipmapLevels, RatiosStopBeforeTheLongerSideReaches180) {
    struct Case {
        double width, height;
        size_t count;
    } cases[] = {{4000, 3000, 4}, {300, 200, 0}, {360, 100, 0}, {362, 100, 1}, {100, 1000, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(MipmapLevels::Ratios(PairF(c.width, c.height)).size(), c.count)
            << c.width << "x" << c.height;
}

}  // namespace
