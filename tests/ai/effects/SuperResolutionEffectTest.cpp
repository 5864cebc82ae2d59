/*
 * Checks the common rules of AI effects through a minimal subclass, then runs the super-resolution
 * effect on memory frames against real generated models. Tests that call filter first load a model
 * into the fixture's host, then compare the output frame, the progress values, the log or the last
 * error with what that model must give. The run flag AIProcessingEnabled is shared beyond a single
 * effect, so the test that clears it has to set it again.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/ai/effects/SuperResolutionAIZELQResource.h"
#include "src/ai/effects/SuperResolutionZELQAI.h"
#include "src/base/mediahost/AIProcessingEnabled.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/SrTestSupport.h"

namespace {

using imageaitest::LogCapture;
using srtest::RandomImage;
using srtest::SrHost;

// The smallest AI effect: the base's rules only.
class PlainAIEffect : public VideoAIEffect {
public:
    PlainAIEffect() : VideoAIEffect(nullptr, static_cast<Effect*>(nullptr)) {}
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&,
                const std::shared_ptr<VideoFrame>&) override {
        return false;
    }
    const std::string& GetCategory() override {
        static const std::string name = "plain";
        return name;
    }
    RefreshInformation GetRefreshInformation(const PairF&) override { return {}; }
    std::vector<Operation> CurrentOperations(int, const DeviceMemoryInfo&, PairF) override { return {}; }
    bool SetModels(std::vector<Operation>) override { return false; }
    void ReleaseModels() override {}
    bool IsModelsReady() override { return false; }
    // Tries the mutex from a second thread, since the owning thread could take it again and would
    // learn nothing. A lock obtained there is released on that same thread.
    bool TryLockElsewhere() {
        return std::async(std::launch::async,
                          [this] {
                              const bool got = mEffectMutex.try_lock();
                              if (got) mEffectMutex.unlock();
                              return got;
                          })
            .get();
    }
};

// A width of 300 is covered by 512, while 2000 exceeds all widths and falls back to 1024. In the
// last case 512x256 wins for a request 600 high: the later 512x1024 pair is not considered. No
// candidates give -1 for both.
TEST(VideoAIEffectBase, ChoosesTheFirstCoveringSizeElseTheWidest) {
    PlainAIEffect effect;
    struct Case {
        std::vector<std::pair<int, int>> candidates;
        PairF requested;
        int width, height;
    };
    const std::vector<Case> cases = {
        {{}, PairF(300, 200), -1, -1},
        {{{512, 512}, {256, 256}, {1024, 1024}}, PairF(300, 200), 512, 512},
        {{{512, 512}, {256, 256}, {1024, 1024}}, PairF(2000, 100), 1024, 1024},
        {{{512, 256}, {512, 1024}}, PairF(500, 600), 512, 256},  // only the first pair per width counts
    };
    for (const Case& c : cases) {
        // Starting at 7, a value found in no case, shows that the call really wrote both results,
        // even the -1 pair.
        int width = 7;
        int height = 7;
        effect.ChooseInputSize(ModelParams(), c.requested, c.candidates, 0, -1, DeviceMemoryInfo(), false,
                               width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST(VideoAIEffectBase, LockNestsOnOneThread) {
    PlainAIEffect effect;
    effect.Lock();
    effect.Lock();
    EXPECT_FALSE(effect.TryLockElsewhere());
    effect.Unlock();
    EXPECT_FALSE(effect.TryLockElsewhere());
    effect.Unlock();
    EXPECT_TRUE(effect.TryLockElsewhere());
    EXPECT_TRUE(effect.GetLastError().empty());
}

// The effect runs whatever model its host holds at the time, so a test can load another one
// without making a new effect. The resource is held by a shared pointer because CreateEffect
// throws without such an owner.
class SuperResolutionEffect : public ::testing::Test {
protected:
    std::shared_ptr<SuperResolutionZELQAI> MakeEffect() {
        return std::make_shared<SuperResolutionZELQAI>(resource, nullptr, sr.host);
    }
    SrHost sr;
    std::shared_ptr<SuperResolutionAIZELQResource> resource =
        std::make_shared<SuperResolutionAIZELQResource>();
};

TEST_F(SuperResolutionEffect, EnlargesMemoryFramesWithProgress) {
    sr.Load("invert", SrHost::RoomyHost());
    auto effect = MakeEffect();
    EXPECT_EQ(effect->GetCategory(), "super_resolution");
    EXPECT_TRUE(effect->IsBuiltIn());
    const cv::Mat image = RandomImage(300, 200, CV_8UC3);
    // The frame gets its own copy, so the prediction below starts from untouched pixels whatever
    // filter does to its input.
    auto input = CVFrame::Create(std::make_shared<cv::Mat>(image.clone()));
    auto output = CVFrame::Create();
    auto info = std::make_shared<VideoUniversalInfo>();
    std::vector<double> fractions;
    info->progress = [&](double f) { fractions.push_back(f); };
    ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
    ASSERT_TRUE(output->HasMat());
    EXPECT_EQ(cv::norm(*output->GetMat(), srtest::PredictInvert(image), cv::NORM_INF), 0.0);
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    // Four channels: two stages, colour then alpha, each half of the progress.
    sr.Load("smooth", SrHost::RoomyHost());
    // Cleared so that the checks below see the second run's progress alone.
    fractions.clear();
    // Random alpha over 6,300 pixels should hit 0 about 25 times (6300 / 256), which gives the
    // colour filling something to do.
    const cv::Mat rgba = RandomImage(90, 70, CV_8UC4, 9);
    auto alphaOut = CVFrame::Create();
    ASSERT_TRUE(
        effect->filter(info, nullptr, {CVFrame::Create(std::make_shared<cv::Mat>(rgba.clone()))}, alphaOut));
    // The colour run sees the colour under alpha 0 filled.
    cv::Mat expected;
    cv::resize(srtest::WithHiddenColourFilled(rgba), expected, cv::Size(), 2, 2, cv::INTER_NEAREST);
    EXPECT_EQ(cv::norm(*alphaOut->GetMat(), expected, cv::NORM_INF), 0.0);
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_NE(std::find(fractions.begin(), fractions.end(), 0.5), fractions.end());
}

TEST_F(SuperResolutionEffect, RefusesFramesItCannotUse) {
    sr.Load("invert", SrHost::RoomyHost());
    auto effect = MakeEffect();
    LogCapture log;
    auto output = CVFrame::Create();
    EXPECT_FALSE(effect->filter(nullptr, nullptr, {}, output));
    EXPECT_TRUE(log.Contains("[ImageAI]filter() inputFrame is empty.", LOGLEVEL_ERROR));
    // A memory frame that holds no image.
    EXPECT_FALSE(effect->filter(nullptr, nullptr, {CVFrame::Create()}, output));
    EXPECT_TRUE(log.Contains("[ImageAI]filter() input frame holds no image.", LOGLEVEL_ERROR));
    // An output that cannot hold an image.
    auto input = CVFrame::Create(std::make_shared<cv::Mat>(RandomImage(40, 40, CV_8UC3)));
    EXPECT_FALSE(effect->filter(nullptr, nullptr, {input}, std::make_shared<VideoFrame>()));
    EXPECT_TRUE(log.Contains("[ImageAI]filter() output object is not CVFramePtr.", LOGLEVEL_ERROR));
    // This frame was the output of the first two refused calls, and neither put an image into it.
    EXPECT_FALSE(output->HasMat());
    // Cancelled by the run flag.
    AIProcessingEnabled.exchange(false);
    EXPECT_FALSE(effect->filter(nullptr, nullptr, {input}, output));
    AIProcessingEnabled.exchange(true);
    EXPECT_TRUE(log.Contains("[ImageAI]filter was canceled by user.", LOGLEVEL_INFO));
}

// Failed tiles do not make filter return false: the output still has its full size (100 x 4 by 80
// x 4) and the failure is found through GetLastError. Callers must ask for both.
TEST_F(SuperResolutionEffect, ReportsFailedTilesAsItsLastError) {
    sr.Load("mislabelled", SrHost::RoomyHost(), "x4");
    auto effect = MakeEffect();
    auto output = CVFrame::Create();
    ASSERT_TRUE(effect->filter(nullptr, nullptr,
                               {CVFrame::Create(std::make_shared<cv::Mat>(RandomImage(100, 80, CV_8UC3)))},
                               output));
    EXPECT_EQ(output->GetMat()->size(), cv::Size(400, 320));
    EXPECT_NE(effect->GetLastError().find("tiles failed inference"), std::string::npos);

    // An opaque RGBA frame: the colour tiles fail, the alpha run fills one colour. Still reported.
    auto rgbaEffect = MakeEffect();
    cv::Mat opaque = RandomImage(100, 80, CV_8UC4);
    opaque.forEach<cv::Vec4b>([](cv::Vec4b& pixel, const int*) { pixel[3] = 255; });
    ASSERT_TRUE(
        rgbaEffect->filter(nullptr, nullptr, {CVFrame::Create(std::make_shared<cv::Mat>(opaque))}, output));
    EXPECT_EQ(output->GetMat()->type(), CV_8UC4);
    EXPECT_NE(rgbaEffect->GetLastError().find("tiles failed inference"), std::string::npos);
}

TEST_F(SuperResolutionEffect, ResourceCloneAndWarmUpRule) {
    auto made = std::dynamic_pointer_cast<SuperResolutionZELQAI>(resource->CreateEffect(nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetResource(), resource);
    auto copy = made->Clone(nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<SuperResolutionZELQAI>(copy), nullptr);
    // An effect on the stack has no shared owner, so Clone cannot obtain one and throws; the copy
    // above worked because CreateEffect returned a shared pointer.
    SuperResolutionZELQAI loose(resource, nullptr, sr.host);
    EXPECT_THROW(loose.Clone(nullptr), std::bad_weak_ptr);
    SuperResolutionAIZELQResource unowned;
    EXPECT_THROW(unowned.CreateEffect(nullptr), std::bad_weak_ptr);

    DeviceMemoryInfo memory;
    memory.dedicatedTotal = int64_t(2048) << 20;
    // The limit is inclusive: 2048 MB of dedicated memory still asks for a warm-up and 2049 MB
    // does not. Device -1, the processor, needs none even with the smaller figure.
    EXPECT_TRUE(SuperResolutionZELQAI::NeedsWarmUp(0, memory));
    EXPECT_FALSE(SuperResolutionZELQAI::NeedsWarmUp(-1, memory));
    memory.dedicatedTotal = int64_t(2049) << 20;
    EXPECT_FALSE(SuperResolutionZELQAI::NeedsWarmUp(0, memory));

    // This effect plans no models of its own and refuses even an empty list, so the model has to
    // be loaded into the host separately.
    EXPECT_TRUE(made->CurrentOperations(-1, DeviceMemoryInfo(), PairF(10, 10)).empty());
    EXPECT_FALSE(made->SetModels({}));
    EXPECT_FALSE(made->IsModelsReady());
    EXPECT_EQ(made->GetRefreshInformation(PairF(10, 10)).passes.size(), 0u);
    made->SetWarmUpFirstTile(true);
    EXPECT_TRUE(made->GetWarmUpFirstTile());
}

}  // namespace
