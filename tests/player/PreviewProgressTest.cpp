// The refresh progress of a preview: the last phase, building the screens' levels of a large
// result, is part of it, so the report of 1.0 comes only once the levels are there.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/ImagePlayer.h"
#include "player/PlayerZELQ.h"
#include "player/VideoUniversalInfo.h"
#include "tests/player/PreviewTestSupport.h"
#include "tests/player/StoreTestSupport.h"
#include "tests/pluginbase/OpenGL/GLTestSupport.h"
#include "tests/utils/FileTestSupport.h"
#include "utils/StringHelper.h"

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

TEST(PreviewProgress, TheBarEndsOnlyOnceTheScreenLevelsAreBuilt) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    testsupport::TempFolder temp;
    storetest::Settings().SetString("STORAGED_IMAGE_PATH", temp.path + "/cache");
    // 800 x 600, enlarged to 1600 x 1200: three levels of the result, two of the source.
    auto resource = MakePicture(temp.path + "/large.png", 800, 600, cv::Scalar(90, 140, 60));
    ASSERT_NE(resource, nullptr);
    auto scaling = std::make_shared<ReportingScaling>("progress", PairF(800, 600));
    Recorder recorder;
    LogCapture log;
    {
        PlayerZELQ player(nullptr, nullptr, nullptr, nullptr, nullptr);
        player.SetRenderCallback(&Recorder::Callback, &recorder);
        player.Refresh(resource, scaling, nullptr, nullptr, &LogProgress, nullptr);
        ASSERT_TRUE(recorder.WaitCount(1));
        ASSERT_TRUE(recorder.Get()[0].finished);
        ASSERT_TRUE(Idle(player.GetPlayer()));
    }
    storetest::Settings().SetString("STORAGED_IMAGE_PATH", "");

    // The reports in order, and where the level building starts and the screens get the picture.
    std::vector<double> values;
    int firstLevels = -1, lastLevels = -1, sent = -1, lastReport = -1;
    const auto records = log.Records();
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const std::string& text = records[i].message;
        if (text.rfind("test progress ", 0) == 0) {
            values.push_back(std::stod(text.substr(14)));
            lastReport = i;
        } else if (text.rfind("Mipmap Ratios:", 0) == 0) {
            if (firstLevels < 0) firstLevels = i;
            lastLevels = i;
        } else if (text.rfind("Sending image to screen", 0) == 0 && sent < 0) {
            sent = i;
        }
    }
    ASSERT_FALSE(values.empty());
    ASSERT_GE(firstLevels, 0) << "no levels were built";
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << ::testing::PrintToString(values);
    EXPECT_EQ(values.back(), 1.0);
    EXPECT_EQ(std::count(values.begin(), values.end(), 1.0), 1) << ::testing::PrintToString(values);
    // 1.0 only after the last level set was built, and before the screens get the picture.
    EXPECT_GT(lastReport, lastLevels);
    EXPECT_LT(lastReport, sent);
    // The level phase moves the bar on: reports between its start and the end.
    int during = 0;
    double atLevels = 0;
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const std::string& text = records[i].message;
        if (text.rfind("test progress ", 0) != 0) continue;
        const double value = std::stod(text.substr(14));
        if (i < firstLevels) atLevels = value;
        if (i > firstLevels && value < 1.0) ++during;
    }
    EXPECT_LT(atLevels, 1.0) << "the bar was full before the levels were built";
    EXPECT_GE(during, 2) << ::testing::PrintToString(values);
}

}  // namespace
