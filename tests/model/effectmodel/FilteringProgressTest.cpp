/*
 * Checks three helpers of effect rendering. FilteringProgress wraps the render's progress callback
 * so that each stage reports its own 0 to 1 range as a share of the whole, InputSizeChooser picks
 * a model input size for a picture, and RenderMaskLayer gives no layer when the mask or the
 * picture information is absent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "src/gl/frames/FilteringProgress.h"
#include "src/gl/frames/VideoEffect.h"
#include "EffectTestSupport.h"
#include "src/inference/imageai/InputSizeChooser.h"
#include "src/gl/frames/VideoUniversalInfo.h"

using namespace effecttest;

TEST(FilteringProgressTest, StagesReportTheirShare) {
    std::vector<double> seen;
    auto info = std::make_shared<VideoUniversalInfo>();
    info->progress = [&seen](double value) { seen.push_back(value); };
    info->outputMode = 1;

    struct Case {
        int stages;
        int stage;
        double value;
        double overall;
    };
    // The overall value is (stage + value) / stages: stage 3 of 4 at 0.0 gives 3 / 4 = 0.75, and
    // stage 0 of 2 at 1.5 gives 0.75.
    const Case cases[] = {
        {2, 0, 0.5, 0.25}, {2, 1, 1.0, 1.0}, {4, 3, 0.0, 0.75}, {2, 0, 1.5, 0.75},  // not clamped
        {0, 0, 0.5, 0.5},  // no stages: one stage, no division by zero
    };
    for (const auto& c : cases) {
        FilteringProgress progress(info, c.stages);
        seen.clear();
        auto stage = progress.MakeStageInfo(c.stage);
        ASSERT_NE(stage, nullptr);
        // The stage gets its own copy with a new callback, so the render's information stays
        // untouched while other fields such as outputMode carry over.
        EXPECT_NE(stage, info);
        EXPECT_EQ(stage->outputMode, 1);
        stage->progress(c.value);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_DOUBLE_EQ(seen[0], c.overall);
    }
}

TEST(FilteringProgressTest, WithoutPictureInformationOrCallbackNothingIsReported) {
    FilteringProgress none(std::make_shared<UniversalInfo>(), 2);
    EXPECT_EQ(none.MakeStageInfo(0), nullptr);
    none.Report(0.5, 0);

    auto info = std::make_shared<VideoUniversalInfo>();
    FilteringProgress silent(info, 2);
    auto stage = silent.MakeStageInfo(1);
    ASSERT_NE(stage, nullptr);
    stage->progress(0.5);  // the render has no callback: nothing happens
    EXPECT_FALSE(static_cast<bool>(info->progress));
}

TEST(InputSizeChoiceTest, SmallestCoveringCandidateByWidth) {
    InputSizeChooser chooser;
    const std::vector<std::pair<int, int>> candidates{{1280, 720}, {640, 360}, {640, 480}, {1920, 1080}};
    struct Case {
        std::vector<std::pair<int, int>> candidates;
        double width, height;
        int expectedWidth, expectedHeight;
    };
    // For 600 by 400, 640 by 360 is too low and the second entry of width 640 is ignored, so 1280
    // by 720 is next. If none covers the picture the largest is taken, and an empty list gives -1
    // for both sides.
    const Case cases[] = {
        {candidates, 700, 400, 1280, 720}, {candidates, 2000, 2000, 1920, 1080},
        {candidates, 600, 400, 1280, 720},  // (640, 480) never takes part: (640, 360) came first
        {candidates, 100, 100, 640, 360},  {{}, 100, 100, -1, -1},
    };
    for (const auto& c : cases) {
        int width = 0, height = 0;
        chooser.ChooseInputSize(ModelParams{}, PairF(c.width, c.height), c.candidates, 0, 0,
                                DeviceMemoryInfo{}, false, width, height);
        EXPECT_EQ(width, c.expectedWidth);
        EXPECT_EQ(height, c.expectedHeight);
    }
}

// Each call lacks one of the two: first the mask, then the picture information.
TEST(MaskLayerTest, NoLayerWithoutPictureInformationOrMask) {
    auto resource = std::make_shared<TestEffectResource>("fx");
    auto effect = resource->Make();
    auto info = std::make_shared<VideoUniversalInfo>();
    EXPECT_EQ(effect->RenderMaskLayer(info, PairF(64, 32)), nullptr);
    effect->SetMaskEffect(resource->Make());
    EXPECT_EQ(effect->RenderMaskLayer(std::make_shared<UniversalInfo>(), PairF(64, 32)), nullptr);
}
