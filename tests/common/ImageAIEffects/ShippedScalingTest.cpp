// The scaling pipeline with the shipped models (style "smooth", x2 and x4; no x1), reached through
// the default style "moreDetail" as the program asks for it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Decoder/CVFrame.h"
#include "common/ImageAIEffects/SRScalingPipeline.h"
#include "tests/common/ImageAI/ImageAITestSupport.h"
#include "tests/common/ImageAIEffects/ScalingTestSupport.h"
#include "tests/common/ImageAIEffects/SrTestSupport.h"

namespace {

using scaletest::PlanText;
using scaletest::ScalingHost;

// These stems name the picture sets under sr_validation. Each needs an _hr.png as the truth plus
// an _x2.png and an _x4.png as inputs, so adding a name means adding three files.
const char* const kCrops[] = {
    "LadyBird",         "Path", "cincinnati-bridge", "european-honey-bee", "seeding_by_Clements_Engelhardt",
    "wool_mill_machine"};

// imread delivers the channels as BGR, while the pipeline here is fed RGB. Truth and input both
// pass through this helper, so the later comparison matches red with red.
cv::Mat ReadRgb(const std::string& path) {
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << path;
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// PSNR over the three channels, leaving out a border of `border` pixels.
double Psnr(const cv::Mat& a, const cv::Mat& b, int border) {
    // With a border of 4, a 100x80 image is judged on its inner 92x72 pixels. The rectangle is
    // taken from `a` and applied to `b`, so both images must have the same size.
    const cv::Rect inner(border, border, a.cols - 2 * border, a.rows - 2 * border);
    cv::Mat fa, fb;
    // Doubles keep negative differences; subtracting 8-bit images would clamp them to 0 and hide
    // half of the error.
    a(inner).convertTo(fa, CV_64F);
    b(inner).convertTo(fb, CV_64F);
    const cv::Mat diff = fa - fb;
    // At this point the value is still the summed squared error; the next line divides it by
    // pixels times channels. An error of 1 everywhere gives a mean of 1 and so 10*log10(65025),
    // about 48.13 dB.
    const double mse = cv::sum(diff.mul(diff))[0] + cv::sum(diff.mul(diff))[1] + cv::sum(diff.mul(diff))[2];
    return 10.0 * std::log10(255.0 * 255.0 / (mse / (static_cast<double>(inner.area()) * 3.0)));
}

// Plans, binds and runs one request in that order. Failures are recorded without stopping, and a
// missing output becomes an empty Mat, which the caller's size check then reports.
cv::Mat Enlarge(SRScalingPipeline& pipeline, ImageAI& host, const cv::Mat& image, const SRSScale& target) {
    const PairF size(image.cols, image.rows);
    EXPECT_TRUE(pipeline.Init(size, "moreDetail", target, ""));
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
    // The capture starts before both ratios run, so the check after the loop covers the messages
    // of both.
    imageaitest::LogCapture log;
    for (int ratio : {2, 4}) {
        for (const char* crop : kCrops) {
            SCOPED_TRACE(std::string(crop) + " x" + std::to_string(ratio));
            const std::string base = std::string(PM_TEST_DATA_DIR) + "/sr_validation/" + crop;
            const cv::Mat truth = ReadRgb(base + "_hr.png");
            const cv::Mat small = ReadRgb(base + "_x" + std::to_string(ratio) + ".png");
            const cv::Mat enlarged = Enlarge(*pipeline, shipped.host, small, SRSScale::FromRatio(ratio));
            EXPECT_EQ(PlanText(pipeline->GetOperations()), "smooth x" + std::to_string(ratio));
            // This has to stop the test on a mismatch, because Psnr cuts the same rectangle out of
            // both images.
            ASSERT_EQ(enlarged.size(), truth.size());
            cv::Mat bicubic;
            cv::resize(small, bicubic, truth.size(), 0, 0, cv::INTER_CUBIC);
            EXPECT_GT(Psnr(enlarged, truth, ratio), Psnr(bicubic, truth, ratio));
        }
        // The passes plan their tiles with the tables measured for the shipped files.
        const std::string file = "sr_x" + std::to_string(ratio);
        // The table name is built from the model file, for instance onnx_sr_x2_cpu_map, and not
        // from the style name "smooth".
        EXPECT_TRUE(log.Contains("[ImageAI]CalculateTileSize table onnx_" + file + "_cpu_map (model file \"" + file +
                                 "\")"));
    }
    EXPECT_FALSE(log.Contains("table onnx_smooth"));
}

TEST(ShippedScaling, PlansAndRunsLargeRequests) {
    ScalingHost shipped(scaletest::kShipped, true);
    auto pipeline = scaletest::MakePipeline(shipped.host);
    ASSERT_TRUE(pipeline->Init(PairF(1000, 750), "moreDetail", SRSScale::FromRatio(8), ""));
    // A ratio of 8 is reached by chaining the two shipped models, 2 times 4.
    EXPECT_EQ(PlanText(pipeline->GetOperations()), "smooth x2, smooth x4");
    // Without an x1 model ratio 1 cannot be planned.
    EXPECT_FALSE(pipeline->Init(PairF(1000, 750), "moreDetail", SRSScale::FromRatio(1), ""));

    const cv::Mat image = srtest::RandomImage(1000, 750, CV_8UC3);
    const cv::Mat result = Enlarge(*pipeline, shipped.host, image, SRSScale::FromResolution(3));
    // The plan now comes from the Init inside Enlarge. The x4 pass has to start from 1024x768 to
    // end at 4096x3072, so the step before it takes 1000x750 up to that size.
    EXPECT_EQ(PlanText(pipeline->GetOperations()), "R, smooth x4");
    EXPECT_EQ(result.size(), cv::Size(4096, 3072));
}

}  // namespace
