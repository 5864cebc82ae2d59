// The refresh progress of a preview: the last phase, making the levels of a large result that the
// screens' zoom draws from, is part of it, so the report of 1.0 comes only once they are there.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QWidget>

#include "src/pipeline/player/ImagePlayer.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/pipeline/player/ScreenRenderer.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "tests/pipeline/player/PreviewTestSupport.h"
#include "tests/pipeline/player/StoreTestSupport.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/StringHelper.h"

using namespace previewtest;

namespace {

// The stand-in scaling, reporting its own progress as the tiled pass does.
class ReportingScaling : public FakeScaling {
public:
    using FakeScaling::FakeScaling;
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override {
        auto render = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
        for (double part : {0.25, 0.5, 0.75}) {
            if (render && render->progress) render->progress(part);
        }
        const bool done = FakeScaling::filter(info, auxiliary, inputs, output);
        if (render && render->progress) render->progress(1.0);
        return done;
    }
};

// Each report as a log line, so that it takes its place among the player's own lines.
void LogProgress(double value, void*) {
    LOG_INFO("test progress %.6f", value);
}

TEST(PreviewProgress, TheBarEndsOnlyOnceTheLevelsTheZoomDrawsFromAreMade) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    testsupport::TempFolder temp;
    storetest::Settings().SetString("STORAGED_IMAGE_PATH", temp.path + "/cache");
    storetest::Settings().SetBool("DEFAULT_PREVIEW_KEEP_SCALE", false);
    // 800 x 600, enlarged to 1600 x 1200 and fitted into 100 x 75 screens (zoom 1/16): the result
    // is drawn from its eighth, the source from its quarter, both 200 x 150.
    auto resource = MakePicture(temp.path + "/large.png", 800, 600, cv::Scalar(90, 140, 60));
    ASSERT_NE(resource, nullptr);
    auto scaling = std::make_shared<ReportingScaling>("progress", PairF(800, 600));
    Recorder recorder;
    LogCapture log;
    {
        PlayerZELQ player(nullptr, nullptr, nullptr, nullptr, nullptr);
        for (int index : {0, 1, 2}) {
            auto* widget = dynamic_cast<QWidget*>(player.GetPlayer().GetScreen(index)->GetDevice());
            ASSERT_NE(widget, nullptr);
            widget->resize(100, 75);
        }
        player.SetRenderCallback(&Recorder::Callback, &recorder);
        player.Refresh(resource, scaling, nullptr, nullptr, &LogProgress, nullptr);
        ASSERT_TRUE(recorder.WaitCount(1));
        ASSERT_TRUE(recorder.Get()[0].finished);
        ASSERT_TRUE(Idle(player.GetPlayer()));
    }
    storetest::Settings().SetString("STORAGED_IMAGE_PATH", "");
    storetest::Settings().SetBool("DEFAULT_PREVIEW_KEEP_SCALE", true);

    // The reports in order, the levels made before the screens get the picture, and where they do.
    std::vector<double> values;
    std::vector<std::string> made;
    int firstMade = -1, lastMade = -1, sent = -1, lastReport = -1;
    const auto records = log.Records();
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const std::string& text = records[i].message;
        if (text.rfind("test progress ", 0) == 0) {
            values.push_back(std::stod(text.substr(14)));
            lastReport = i;
        } else if (text.rfind("Screen level ", 0) == 0 && sent < 0) {
            made.push_back(text);
            if (firstMade < 0) firstMade = i;
            lastMade = i;
        } else if (text.rfind("Sending image to screen", 0) == 0 && sent < 0) {
            sent = i;
        }
    }
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(made, (std::vector<std::string>{"Screen level 0.25 made: 200x150 from 800x600",
                                              "Screen level 0.125 made: 200x150 from 1600x1200"}));
    ASSERT_GE(firstMade, 0) << "no levels were made";
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << ::testing::PrintToString(values);
    EXPECT_EQ(values.back(), 1.0);
    EXPECT_EQ(std::count(values.begin(), values.end(), 1.0), 1) << ::testing::PrintToString(values);
    // 1.0 only after the last level was made, and before the screens get the picture.
    EXPECT_GT(lastReport, lastMade);
    EXPECT_LT(lastReport, sent);
    // The level phase moves the bar on: a report between the levels, short of the end.
    int during = 0;
    double atLevels = 0;
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const std::string& text = records[i].message;
        if (text.rfind("test progress ", 0) != 0) continue;
        const double value = std::stod(text.substr(14));
        if (i < firstMade) atLevels = value;
        if (i > firstMade && value < 1.0) ++during;
    }
    EXPECT_LT(atLevels, 1.0) << "the bar was full before the levels were made";
    EXPECT_GE(during, 1) << ::testing::PrintToString(values);
}

TEST(PreviewProgress, AtZoomOneNoLevelIsMade) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    testsupport::TempFolder temp;
    storetest::Settings().SetString("STORAGED_IMAGE_PATH", temp.path + "/cache");
    storetest::Settings().SetBool("DEFAULT_PREVIEW_KEEP_SCALE", true);
    // A new picture opens at zoom 1: the screens cut from the pictures themselves.
    auto resource = MakePicture(temp.path + "/large.png", 800, 600, cv::Scalar(90, 140, 60));
    ASSERT_NE(resource, nullptr);
    auto scaling = std::make_shared<ReportingScaling>("one", PairF(800, 600));
    Recorder recorder;
    LogCapture log;
    std::shared_ptr<const ScreenRenderer::Task> shown;
    {
        PlayerZELQ player(nullptr, nullptr, nullptr, nullptr, nullptr);
        player.SetRenderCallback(&Recorder::Callback, &recorder);
        player.Refresh(resource, scaling, nullptr, nullptr, &LogProgress, nullptr);
        ASSERT_TRUE(recorder.WaitCount(1));
        ASSERT_TRUE(recorder.Get()[0].finished);
        ASSERT_TRUE(Idle(player.GetPlayer()));
        ASSERT_TRUE(Idle(*player.GetPlayer().GetScreen(0)));
        shown = player.GetPlayer().GetScreen(0)->LastTask();
    }
    storetest::Settings().SetString("STORAGED_IMAGE_PATH", "");
    ASSERT_TRUE(shown && shown->targetMipmaps && shown->sourceMipmaps);
    EXPECT_EQ(shown->targetMipmaps->Made().size(), 1u);
    EXPECT_EQ(shown->sourceMipmaps->Made().size(), 1u);
    EXPECT_FALSE(log.Contains("Screen level "));
    EXPECT_TRUE(log.Contains("test progress 1.000000"));
}

}  // namespace
