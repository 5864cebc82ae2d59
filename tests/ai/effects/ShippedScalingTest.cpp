// The scaling pipeline with the shipped models (style "photo", the default: the fidelity networks
// at x2 and x4; no x1).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/inference/imageai/ModelPrecision.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/gl/frames/CVFrame.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/ScalingTestSupport.h"
#include "tests/ai/effects/SrTestSupport.h"

namespace {

using scaletest::PlanText;
using scaletest::ScalingHost;

const char* const kCrops[] = {
    "LadyBird",         "Path", "cincinnati-bridge", "european-honey-bee", "seeding_by_Clements_Engelhardt",
    "wool_mill_machine"};

cv::Mat ReadRgb(const std::string& path) {
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << path;
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// PSNR over the three channels, leaving out a border of `border` pixels.
double Psnr(const cv::Mat& a, const cv::Mat& b, int border) {
    const cv::Rect inner(border, border, a.cols - 2 * border, a.rows - 2 * border);
    cv::Mat fa, fb;
    a(inner).convertTo(fa, CV_64F);
    b(inner).convertTo(fb, CV_64F);
    const cv::Mat diff = fa - fb;
    const double mse = cv::sum(diff.mul(diff))[0] + cv::sum(diff.mul(diff))[1] + cv::sum(diff.mul(diff))[2];
    return 10.0 * std::log10(255.0 * 255.0 / (mse / (static_cast<double>(inner.area()) * 3.0)));
}

// Under CTest's ShippedScalingOnAvx2 (PM_AVX2_ONLY set, with tests/support/preload/Avx2Only.cpp
// preloaded) the processor must look like one with AVX2 alone; where the system cannot fault CPUID
// it does not, and the run is skipped.
bool Avx2OnlyAskedButNotPlayed() {
    if (std::getenv("PM_AVX2_ONLY") == nullptr) return false;
    const ModelPrecision::Instructions found = ModelPrecision::ThisProcessor();
    return found.avx512Vnni || found.avxVnni;
}

cv::Mat Enlarge(SRScalingPipeline& pipeline, ImageAI& host, const cv::Mat& image, const SRSScale& target) {
    const PairF size(image.cols, image.rows);
    EXPECT_TRUE(pipeline.Init(size, "photo", target, ""));
    scaletest::Bind(pipeline, host, size);
    auto output = CVFrame::Create();
    EXPECT_TRUE(pipeline.filter(nullptr, nullptr, {CVFrame::Create(std::make_shared<cv::Mat>(image.clone()))},
                                output))
        << pipeline.GetLastError();
    return output->HasMat() ? *output->GetMat() : cv::Mat();
}

TEST(ShippedScaling, BeatsBicubicOnTheHeldOutCrops) {
    ScalingHost shipped(scaletest::kShipped, true);
    auto pipeline = scaletest::MakePipeline(shipped.host);
    imageaitest::LogCapture log;
    for (int ratio : {2, 4}) {
        for (const char* crop : kCrops) {
            SCOPED_TRACE(std::string(crop) + " x" + std::to_string(ratio));
            const std::string base = std::string(PM_TEST_DATA_DIR) + "/sr_validation/" + crop;
            const cv::Mat truth = ReadRgb(base + "_hr.png");
            const cv::Mat small = ReadRgb(base + "_x" + std::to_string(ratio) + ".png");
            const cv::Mat enlarged = Enlarge(*pipeline, shipped.host, small, SRSScale::FromRatio(ratio));
            EXPECT_EQ(PlanText(pipeline->GetOperations()), "photo x" + std::to_string(ratio));
            ASSERT_EQ(enlarged.size(), truth.size());
            cv::Mat bicubic;
            cv::resize(small, bicubic, truth.size(), 0, 0, cv::INTER_CUBIC);
            EXPECT_GT(Psnr(enlarged, truth, ratio), Psnr(bicubic, truth, ratio));
        }
        // The passes plan their tiles with the tables measured for the shipped files.
        const std::string file = "sr_x" + std::to_string(ratio);
        EXPECT_TRUE(log.Contains("[ImageAI]CalculateTileSize table onnx_" + file + "_cpu_map (model file \"" + file +
                                 "\")"));
    }
    EXPECT_FALSE(log.Contains("table onnx_smooth"));
}

TEST(ShippedScaling, PlansAndRunsLargeRequests) {
    ScalingHost shipped(scaletest::kShipped, true);
    auto pipeline = scaletest::MakePipeline(shipped.host);
    ASSERT_TRUE(pipeline->Init(PairF(1000, 750), "photo", SRSScale::FromRatio(8), ""));
    EXPECT_EQ(PlanText(pipeline->GetOperations()), "photo x2, photo x4");
    // Without an x1 model ratio 1 cannot be planned.
    EXPECT_FALSE(pipeline->Init(PairF(1000, 750), "photo", SRSScale::FromRatio(1), ""));

    const cv::Mat image = srtest::RandomImage(1000, 750, CV_8UC3);
    const cv::Mat result = Enlarge(*pipeline, shipped.host, image, SRSScale::FromResolution(3));
    EXPECT_EQ(PlanText(pipeline->GetOperations()), "R, photo x4");
    EXPECT_EQ(result.size(), cv::Size(4096, 3072));
}

// The int8 entries against the float ones, both through the filter as the program runs them. What
// a user sees is bounded: on each held-out photograph crop the int8 result loses at most 0.05 dB
// against the float one (PSNR against the crop's original), and on a smooth gradient (where coarse
// steps would show as bands) it stays within 2 levels, stepping between neighbours by at most one
// level more than the float result. Single samples are not bounded: the 8-bit kernels round
// differently on each instruction set (on AVX2 without VNNI the products of two 8-bit values are
// summed in pairs into 16 bits, saturating, where VNNI sums them in 32), so the scattered samples
// at strong edges that differ by 3-4 levels are 94 of 196,608 on LadyBird x4 with AVX-512 VNNI and
// 104 with AVX2 alone (up to 701 on another crop). The largest losses measured, over the six crops:
// 0.0065 dB at x2 and 0.0055 dB at x4 with AVX-512 VNNI, 0.016 dB and 0.009 dB with AVX2 alone
// (the bound has three times that margin). The test runs on this processor's kernels, and again
// on AVX2's where the system can fault CPUID (CTest ShippedScalingOnAvx2).
TEST(ShippedScaling, TheInt8ModelsLoseAtMostAFewHundredthsOfADecibel) {
    if (Avx2OnlyAskedButNotPlayed())
        GTEST_SKIP() << "this system cannot hide AVX-512 and VNNI (no CPUID faulting)";
    ScalingHost floatHost(scaletest::kShipped, true), int8Host(scaletest::kShipped, true);
    // AVX-512 without VNNI has no int8 figure in the speed table, so that host loads the float entry.
    floatHost.host.SetProcessorInstructions({false, false, true});
    int8Host.host.SetProcessorInstructions({true, false, true});
    cv::Mat gradient(96, 160, CV_8UC3);
    for (int y = 0; y < gradient.rows; ++y)
        for (int x = 0; x < gradient.cols; ++x)
            gradient.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uint8_t>(40 + 150.0 * x / 159),
                                                      cv::saturate_cast<uint8_t>(60 + 120.0 * y / 95),
                                                      cv::saturate_cast<uint8_t>(200 - 100.0 * (x + y) / 256));
    const auto largestStep = [](const cv::Mat& image) {
        cv::Mat wide, along, across;
        image.convertTo(wide, CV_16SC3);
        cv::absdiff(wide.colRange(1, wide.cols), wide.colRange(0, wide.cols - 1), along);
        cv::absdiff(wide.rowRange(1, wide.rows), wide.rowRange(0, wide.rows - 1), across);
        return std::max(cv::norm(along, cv::NORM_INF), cv::norm(across, cv::NORM_INF));
    };
    for (int ratio : {2, 4}) {
        SCOPED_TRACE(ratio);
        auto floatPipeline = scaletest::MakePipeline(floatHost.host);
        auto int8Pipeline = scaletest::MakePipeline(int8Host.host);
        imageaitest::LogCapture log;
        for (const char* crop : kCrops) {
            SCOPED_TRACE(crop);
            const std::string base = std::string(PM_TEST_DATA_DIR) + "/sr_validation/" + crop;
            const cv::Mat truth = ReadRgb(base + "_hr.png");
            const cv::Mat small = ReadRgb(base + "_x" + std::to_string(ratio) + ".png");
            const cv::Mat viaFloat =
                Enlarge(*floatPipeline, floatHost.host, small, SRSScale::FromRatio(ratio));
            const cv::Mat viaInt8 = Enlarge(*int8Pipeline, int8Host.host, small, SRSScale::FromRatio(ratio));
            ASSERT_EQ(viaFloat.size(), truth.size());
            ASSERT_EQ(viaInt8.size(), truth.size());
            EXPECT_GT(cv::norm(viaFloat, viaInt8, cv::NORM_INF), 0.0) << "the int8 entry did not run";
            const double loss = Psnr(viaFloat, truth, ratio) - Psnr(viaInt8, truth, ratio);
            cv::Mat difference;
            cv::absdiff(viaFloat, viaInt8, difference);
            difference = difference.reshape(1);
            std::printf(
                "x%d %s int8 against float: %.4f dB lost; largest %.0f levels, %d of %zu samples above 2\n",
                ratio, crop, loss, cv::norm(difference, cv::NORM_INF), cv::countNonZero(difference > 2),
                difference.total());
            EXPECT_LE(loss, 0.05);
        }
        EXPECT_TRUE(log.Contains("entry sr_x" + std::to_string(ratio) + "_int8.onnx"));
        EXPECT_TRUE(log.Contains("entry sr_x" + std::to_string(ratio) + ".onnx"));

        const cv::Mat gradientFloat = Enlarge(*floatPipeline, floatHost.host, gradient, SRSScale::FromRatio(ratio));
        const cv::Mat gradientInt8 = Enlarge(*int8Pipeline, int8Host.host, gradient, SRSScale::FromRatio(ratio));
        ASSERT_EQ(gradientInt8.size(), gradientFloat.size());
        EXPECT_LE(cv::norm(gradientFloat, gradientInt8, cv::NORM_INF), 2.0);
        EXPECT_LE(largestStep(gradientInt8), largestStep(gradientFloat) + 1.0);
    }
}

// A clean, smooth picture (the out-of-focus background of the LadyBird photograph, 47 dB), where a
// tenth of a level of rounding spread over the picture already shows: the x2 int8 entry stays within
// 0.05 dB of the float entry there too. With every convolution in int8 it lost 0.18 dB on this crop
// (0.085 dB on the whole photograph); the first, fuse and last convolutions stay in float.
TEST(ShippedScaling, TheTwoTimesInt8ModelKeepsASmoothCleanPicture) {
    if (Avx2OnlyAskedButNotPlayed())
        GTEST_SKIP() << "this system cannot hide AVX-512 and VNNI (no CPUID faulting)";
    ScalingHost floatHost(scaletest::kShipped, true), int8Host(scaletest::kShipped, true);
    // AVX-512 without VNNI has no int8 figure in the speed table, so that host loads the float entry.
    floatHost.host.SetProcessorInstructions({false, false, true});
    int8Host.host.SetProcessorInstructions({true, false, true});
    auto floatPipeline = scaletest::MakePipeline(floatHost.host);
    auto int8Pipeline = scaletest::MakePipeline(int8Host.host);
    const std::string base = std::string(PM_TEST_DATA_DIR) + "/smooth/LadyBird_smooth";
    const cv::Mat truth = ReadRgb(base + "_hr.png");
    const cv::Mat small = ReadRgb(base + "_x2.png");
    imageaitest::LogCapture log;
    const cv::Mat viaFloat = Enlarge(*floatPipeline, floatHost.host, small, SRSScale::FromRatio(2));
    const cv::Mat viaInt8 = Enlarge(*int8Pipeline, int8Host.host, small, SRSScale::FromRatio(2));
    EXPECT_TRUE(log.Contains("entry sr_x2_int8.onnx"));
    ASSERT_EQ(viaFloat.size(), truth.size());
    ASSERT_EQ(viaInt8.size(), truth.size());
    EXPECT_GT(cv::norm(viaFloat, viaInt8, cv::NORM_INF), 0.0) << "the int8 entry did not run";
    const double floatPsnr = Psnr(viaFloat, truth, 2);
    EXPECT_GT(floatPsnr, 46.0) << "not the smooth picture this checks";
    EXPECT_LE(floatPsnr - Psnr(viaInt8, truth, 2), 0.05);
}

}  // namespace
