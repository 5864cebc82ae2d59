/*
 * Runs planned pipelines on small images and compares the pixels, the reported sizes, the progress
 * and the errors with values worked out separately. The fixture's Plan makes the plan and binds a
 * model to its model passes; after that, filter carries an image through them. The test networks
 * are simple enough (identity, enlargement, inversion) for OpenCV calls to predict the result
 * exactly. Tests that need a missing model call Init alone. The run flag AIProcessingEnabled is
 * shared by the whole process, so the test that clears it sets it again.
 */
#include <gtest/gtest.h>

#include <functional>

#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/base/mediahost/AIProcessingEnabled.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/ScalingTestSupport.h"
#include "tests/ai/effects/SrTestSupport.h"

namespace {

using imageaitest::LogCapture;
using scaletest::Nearest;
using scaletest::PlanText;
using scaletest::RoundTrip;
using scaletest::ScalingHost;

// Copying a cv::Mat shares its pixels, so the image is cloned. The caller's image then stays a
// true reference, even if a run were to write into the frame.
std::shared_ptr<CVFrame> Frame(const cv::Mat& image) {
    return CVFrame::Create(std::make_shared<cv::Mat>(image.clone()));
}

// The expected result of a resize pass. Comparisons with it allow no difference, so the pipeline's
// resize has to use the same interpolation.
cv::Mat Bilinear(const cv::Mat& image, int width, int height) {
    cv::Mat out;
    cv::resize(image, out, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    return out;
}

// Gives each test its own host and pipeline, so plans, bound models and the last error do not leak
// from one test to the next.
class ScalingRun : public ::testing::Test {
protected:
    // Init has to come first, because Bind asks the pipeline for the passes of its current plan. A
    // failed ASSERT in here leaves this helper but not the test that called it.
    void Plan(const PairF& size, const std::string& style, const SRSScale& target,
              const std::string& twoPass = "") {
        ASSERT_TRUE(pipeline->Init(size, style, target, twoPass));
        scaletest::Bind(*pipeline, kit.host, size);
    }
    // Must stay above the pipeline: members are initialised in the order of declaration, the
    // pipeline is made from this host, and it is destroyed before it.
    ScalingHost kit{scaletest::kKit};
    std::shared_ptr<SRScalingPipeline> pipeline = scaletest::MakePipeline(kit.host);
};

TEST_F(ScalingRun, OutputEqualsTheComposedPredictionOfThePasses) {
    const cv::Mat image = srtest::RandomImage(60, 40, CV_8UC3);
    // The predict function computes the expected output from the input image, without touching the
    // pipeline.
    struct Case {
        const char* name;
        const char* style;
        SRSScale target;
        const char* twoPass;
        std::function<cv::Mat(const cv::Mat&)> predict;
    };
    SRSScale custom;
    custom.SetCustomSize(PairF(150, 150));  // 60x40 -> 150x100: x4, then 240x160 to 150x100
    // The side that fits tighter decides: 40/60 is smaller than 40/40, so the height is 40 * 40/60
    // = 26.67. The case below expects 26 rows, so the fraction is cut off and not rounded.
    SRSScale smaller;
    smaller.SetCustomSize(PairF(40, 40));  // 60x40 -> 40x26.67: x1, then a resize
    // Ratio 8 runs as x2 and then x4, but one enlargement by 8 predicts it, because repeating
    // pixels twice and then four times gives the same image. In the two-pass case the identity
    // model comes first, hence the round trip inside the enlargement.
    const std::vector<Case> cases = {
        {"ratio 1", "smooth", SRSScale::FromRatio(1), "", [](const cv::Mat& m) { return RoundTrip(m); }},
        {"ratio 2", "smooth", SRSScale::FromRatio(2), "", [](const cv::Mat& m) { return Nearest(m, 2); }},
        {"ratio 4", "smooth", SRSScale::FromRatio(4), "", [](const cv::Mat& m) { return Nearest(m, 4); }},
        {"ratio 8", "smooth", SRSScale::FromRatio(8), "", [](const cv::Mat& m) { return Nearest(m, 8); }},
        {"ratio 2 two-pass", "smooth", SRSScale::FromRatio(2), "photo",
         [](const cv::Mat& m) { return Nearest(RoundTrip(m), 2); }},
        {"ratio 2 sharp", "sharp", SRSScale::FromRatio(2), "",
         [](const cv::Mat& m) { return srtest::PredictInvert(m); }},
        {"custom", "smooth", custom, "", [](const cv::Mat& m) { return Bilinear(Nearest(m, 4), 150, 100); }},
        {"smaller", "smooth", smaller, "", [](const cv::Mat& m) { return Bilinear(RoundTrip(m), 40, 26); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plan(PairF(image.cols, image.rows), c.style, c.target, c.twoPass);
        auto output = CVFrame::Create();
        auto input = Frame(image);
        ASSERT_TRUE(pipeline->filter(nullptr, nullptr, {input}, output)) << pipeline->GetLastError();
        const cv::Mat expected = c.predict(image);
        ASSERT_TRUE(output->HasMat());
        srtest::FailureImages images(std::string("scaling_") + c.name);
        // Handed over before the checks, because a failed ASSERT leaves the test at once.
        images.Keep(*output->GetMat(), expected);
        // The sizes are compared first, since cv::norm needs two arrays of the same size.
        ASSERT_EQ(output->GetMat()->size(), expected.size());
        // NORM_INF is the largest difference of a single channel value, so 0.0 means identical
        // images.
        EXPECT_EQ(cv::norm(*output->GetMat(), expected, cv::NORM_INF), 0.0);
        EXPECT_EQ(cv::norm(*input->GetMat(), image, cv::NORM_INF), 0.0);  // the input is left alone
    }
}

TEST_F(ScalingRun, ReportsAResolutionAndACustomSize) {
    // The plan is a resize followed by x4: 1000x750 goes to 1024x768, and four times that is
    // 4096x3072.
    Plan(PairF(1000, 750), "smooth", SRSScale::FromResolution(3));
    LogCapture log;
    // The size passed here is not the one reported: the first pass below still starts from the
    // planned 1000x750.
    const auto report = pipeline->GetRefreshInformation(PairF(1, 1));
    ASSERT_EQ(report.passes.size(), 2u);
    EXPECT_EQ(report.passes[0].name, "Tradition");
    EXPECT_EQ(report.passes[0].inputSize, PairF(1000, 750));
    EXPECT_EQ(report.passes[0].outputSize, PairF(1024, 768));
    EXPECT_EQ(report.passes[1].name, "upscale4x.onnx");
    EXPECT_EQ(report.passes[1].outputSize, PairF(4096, 3072));
    EXPECT_EQ(report.passes[1].params.options.at("scale"), "x4");
    EXPECT_EQ(report.outputSize, PairF(4096, 3072));
    EXPECT_EQ(pipeline->GetOutputSize(), PairF(4096, 3072));
    const std::vector<std::string> lines = log.Messages(LOGLEVEL_INFO);
    // The exact lines in their order. The resize prints a model size of 0x0, while this network,
    // whose catalogue entry has no resolution, prints -1x-1.
    const std::vector<std::string> expected = {"Refresh Information:",
                                               "Input Size   : 1000 x 750",
                                               "Output Size  : 4096 x 3072\n",
                                               "Models Information:",
                                               "Input Size   : 1000 x 750",
                                               "Output Size  : 1024 x 768",
                                               "Model Name   : Tradition",
                                               "Model Size   : 0x0\n",
                                               "Input Size   : 1024 x 768",
                                               "Output Size  : 4096 x 3072",
                                               "Model Name   : upscale4x.onnx",
                                               "scale  : x4",
                                               "style  : smooth",
                                               "Model Size   : -1x-1\n",
                                               "\n"};
    // Without this the iterator range below could reach past the end of the captured lines.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())),
              expected);

    // A real run confirms that the reported size is also the size of the image that comes out.
    auto output = CVFrame::Create();
    ASSERT_TRUE(pipeline->filter(nullptr, nullptr, {Frame(srtest::RandomImage(1000, 750, CV_8UC3))}, output));
    EXPECT_EQ(output->GetMat()->size(), cv::Size(4096, 3072));

    SRSScale custom;
    custom.SetCustomSize(PairF(3000, 3000));
    // Replans the same pipeline. The factors are 3000/1000 = 3 and 3000/750 = 4, and the smaller
    // one wins: 3000x2250, reached by x4 to 4000x3000 and a resize down.
    Plan(PairF(1000, 750), "smooth", custom);
    const auto second = pipeline->GetRefreshInformation(PairF());
    ASSERT_EQ(second.passes.size(), 2u);
    EXPECT_EQ(second.passes[1].name, "Tradition");
    EXPECT_EQ(second.passes[1].inputSize, PairF(4000, 3000));
    EXPECT_EQ(second.outputSize, PairF(3000, 2250));
    // The frame still holds the image of the first run, so filter must replace it, size included.
    ASSERT_TRUE(pipeline->filter(nullptr, nullptr, {Frame(srtest::RandomImage(1000, 750, CV_8UC3))}, output));
    EXPECT_EQ(output->GetMat()->size(), cv::Size(3000, 2250));

    // Unbound model passes are reported as cached.
    ASSERT_TRUE(pipeline->Init(PairF(10, 10), "smooth", SRSScale::FromRatio(2), ""));
    EXPECT_EQ(pipeline->GetRefreshInformation(PairF()).passes[0].name, "Using Cache");
}

TEST_F(ScalingRun, ProgressRisesAcrossTheModelPasses) {
    // Ratio 8 gives two model passes, x2 and x4, which share the progress range.
    Plan(PairF(80, 60), "smooth", SRSScale::FromRatio(8));
    auto info = std::make_shared<VideoUniversalInfo>();
    std::vector<double> fractions;
    info->progress = [&](double f) { fractions.push_back(f); };
    auto output = CVFrame::Create();
    ASSERT_TRUE(pipeline->filter(info, nullptr, {Frame(srtest::RandomImage(80, 60, CV_8UC3))}, output));
    ASSERT_GE(fractions.size(), 2u);
    // The first report must belong to the first pass, which covers the range up to 0.5.
    EXPECT_LE(fractions.front(), 0.5);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    // The first pass ends at one half: two stages of equal share.
    EXPECT_NE(std::find(fractions.begin(), fractions.end(), 0.5), fractions.end());
}

TEST_F(ScalingRun, StopsWhenTheRunFlagIsCleared) {
    // Two passes are needed here, so that there is a second one to be held back.
    Plan(PairF(80, 60), "smooth", SRSScale::FromRatio(8));
    auto info = std::make_shared<VideoUniversalInfo>();
    // Cleared once the first pass has reported its end: the second pass must not start.
    info->progress = [](double f) {
        if (f >= 0.5) AIProcessingEnabled.exchange(false);
    };
    // A small marker image placed in the output beforehand. Finding it unchanged shows that a
    // stopped run does not deliver the finished first pass as its result.
    const cv::Mat sentinel(3, 3, CV_8UC3, cv::Scalar(7, 7, 7));
    auto output = Frame(sentinel);
    LogCapture log;
    const bool ran = pipeline->filter(info, nullptr, {Frame(srtest::RandomImage(80, 60, CV_8UC3))}, output);
    // Set again right after the run and before the checks, because the flag outlives this test and
    // the others need it on.
    AIProcessingEnabled.exchange(true);
    EXPECT_FALSE(ran);
    EXPECT_EQ(cv::norm(*output->GetMat(), sentinel, cv::NORM_INF), 0.0);
    // One load means that the model of the x4 pass was not even asked for.
    EXPECT_EQ(log.Count("Start loading model"), 1);
}

// A 16-bit source of the run's size is carried through the model pass at its own levels, its alpha
// left out; one of another size is not used (logged), and the result keeps the model's values of
// the bytes instead.
TEST_F(ScalingRun, ASixteenBitSourceIsCarriedWhenItFitsElseTheModelsValuesAreKept) {
    const cv::Mat image = srtest::RandomImage(40, 30, CV_8UC3);
    cv::Mat bytesAsWide;
    // 257 maps the byte range onto the full 16-bit range: 255 * 257 = 65535.
    image.convertTo(bytesAsWide, CV_16UC3, 257.0);
    // Levels between the bytes' (a byte's level times 257 never ends in 100).
    cv::Mat colour(30, 40, CV_16UC3);
    // The upper bound is exclusive, so the next line gives levels from 100 to 599 * 100 + 100 =
    // 60000, which stay clear of saturation at 65535.
    cv::randu(colour, cv::Scalar::all(0), cv::Scalar::all(600));
    colour = colour * 100 + cv::Scalar::all(100);
    cv::Mat withAlpha;
    cv::Mat opaque(30, 40, CV_16UC1, cv::Scalar(65535));
    cv::merge(std::vector<cv::Mat>{colour, opaque}, withAlpha);
    // One source for the same 8-bit image. The expected levels are three-channel even where the
    // source has an alpha channel, and the flag tells whether a warning must appear.
    struct Case {
        const char* name;
        cv::Mat source;
        cv::Mat expected;  // before the x2 enlargement
        bool logged;
    };
    const std::vector<Case> cases = {
        {"16-bit colour", colour, colour, false},
        {"16-bit colour with alpha", withAlpha, colour, false},
        {"another size", cv::Mat(30, 41, CV_16UC3, cv::Scalar::all(1000)), bytesAsWide, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Planned anew for each case; the precision settings follow the planning and come before
        // the run that uses them.
        Plan(PairF(40, 30), "smooth", SRSScale::FromRatio(2));
        pipeline->SetKeepPrecision(true);
        pipeline->SetPreciseSource(c.source);
        LogCapture log;
        auto output = CVFrame::Create();
        ASSERT_TRUE(pipeline->filter(nullptr, nullptr, {Frame(image)}, output)) << pipeline->GetLastError();
        EXPECT_EQ(log.Contains("its precision is not used", LOGLEVEL_WARN), c.logged);
        const cv::Mat precise = pipeline->TakePreciseOutput();
        // Checked before the values: the output is 16-bit with three channels in all cases, also
        // when the source was refused or had four.
        ASSERT_EQ(precise.type(), CV_16UC3);
        const cv::Mat expected = Nearest(c.expected, 2);
        ASSERT_EQ(precise.size(), expected.size());
        // One level out of 65535 is allowed for rounding in the calculation, far less than the
        // distance of 100 between the source's own levels.
        EXPECT_LE(cv::norm(precise, expected, cv::NORM_INF), 1.0);
    }
}

TEST_F(ScalingRun, FailuresAnswerFalseWithTheirReason) {
    const cv::Mat image = srtest::RandomImage(40, 30, CV_8UC3);
    // One empty frame serves all the failing runs, so each HasMat check also shows that no earlier
    // failure left an image behind.
    auto output = CVFrame::Create();
    // Nothing to run on, or no plan.
    EXPECT_FALSE(pipeline->filter(nullptr, nullptr, {}, output));
    EXPECT_FALSE(pipeline->filter(nullptr, nullptr, {CVFrame::Create()}, output));
    EXPECT_FALSE(pipeline->filter(nullptr, nullptr, {Frame(image)}, output));

    // A model pass whose model was never set.
    ASSERT_TRUE(pipeline->Init(PairF(40, 30), "smooth", SRSScale::FromRatio(2), ""));
    EXPECT_FALSE(pipeline->filter(nullptr, nullptr, {Frame(image)}, output));
    // Passes are counted from 1 in the message, and the pass is named by its style and scale.
    EXPECT_EQ(pipeline->GetLastError(), "The model of pass 1 (smooth x2) is not set.");
    EXPECT_FALSE(output->HasMat());

    // A model that does not load: the host's message.
    Plan(PairF(40, 30), "broken", SRSScale::FromRatio(2));
    EXPECT_FALSE(pipeline->filter(nullptr, nullptr, {Frame(image)}, output));
    EXPECT_FALSE(pipeline->GetLastError().empty());
    EXPECT_EQ(pipeline->GetLastError(), kit.host.GetLastMessage());
    EXPECT_FALSE(output->HasMat());

    // The inner effect fails (it takes three or four channels only).
    Plan(PairF(40, 30), "smooth", SRSScale::FromRatio(2));
    LogCapture log;
    EXPECT_FALSE(pipeline->filter(nullptr, nullptr, {Frame(srtest::RandomImage(40, 30, CV_8UC1))}, output));
    EXPECT_TRUE(log.Contains("Super Resolution Failed.", LOGLEVEL_WARN));
    EXPECT_FALSE(output->HasMat());
    // An image of another size than planned.
    EXPECT_FALSE(pipeline->filter(nullptr, nullptr, {Frame(srtest::RandomImage(41, 30, CV_8UC3))}, output));
    EXPECT_EQ(pipeline->GetLastError(), "The image is 41x30 but the plan was made for 40x30.");
    EXPECT_FALSE(output->HasMat());
    // The same plan runs once the input is right.
    EXPECT_TRUE(pipeline->filter(nullptr, nullptr, {Frame(image)}, output));
}

}  // namespace
