/*
 * Renders SplitEffect over two plain-coloured inputs and reads the pixels back to see which input
 * fills which part of the output. The fixture makes the pool, the info, the effect and both inputs
 * anew for each test; Render runs the filter and fetches the result as a cv::Mat. Since each input
 * is full in just one of channels 0 and 2, those two channels tell whose pixel it is.
 */
#include <memory>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "Decoder/CVFrame.h"
#include "Decoder/VideoFrame.h"
#include "player/VideoUniversalInfo.h"
#include "pluginbase/Attribute/EffectSetting.h"
#include "pluginbase/OpenGL/TempFramePool.h"
#include "pluginbase/OpenGL/Texture2D.h"
#include "pluginbase/effects/Split/SplitEffect.h"
#include "pluginbase/effects/Split/SplitResource.h"
#include "tests/pluginbase/OpenGL/GLTestSupport.h"

namespace {

class SplitView : public CurrentDeviceTest {
protected:
    SplitView() : CurrentDeviceTest("SplitView") {}
    void SetUp() override {
        CurrentDeviceTest::SetUp();
        pool = std::make_shared<TempFramePool>(device);
        info = std::make_shared<VideoUniversalInfo>(device, pool);
        // The resource must be owned by a shared_ptr before CreateEffect is called; a bare one
        // makes it throw, as the last test shows.
        resource = std::make_shared<SplitResource>();
        effect = std::dynamic_pointer_cast<SplitEffect>(resource->CreateEffect(nullptr));
        ASSERT_NE(effect, nullptr);
        first = Solid(1000, 4, cv::Scalar(255, 0, 0, 255));
        second = Solid(1000, 4, cv::Scalar(0, 0, 255, 255));
    }
    void TearDown() override {
        // Frames, info and pool were made on the fixture's device, so they go before the base
        // class's own teardown.
        first.reset();
        second.reset();
        info.reset();
        pool.reset();
        CurrentDeviceTest::TearDown();
    }
    std::shared_ptr<VideoFrame> Solid(int width, int height, const cv::Scalar& colour) {
        // cv::Mat takes rows first, hence height before width.
        auto mat = std::make_shared<cv::Mat>(height, width, CV_8UC4, colour);
        return VideoFrame::FromCVFrame(device, CVFrame::Create(mat));
    }
    cv::Mat Render(const std::shared_ptr<VideoFrame>& output) {
        EXPECT_TRUE(effect->filter(info, nullptr, {first, second}, output));
        auto back = CVFrame::FromVideoFrame(device, output);
        // A failed read-back gives an empty Mat, so callers check the size before reading pixels.
        return back && back->HasMat() ? *back->GetMat() : cv::Mat();
    }
    void SetMode(int mode) { effect->GetSetting<int>(SplitEffect::kModeIndex)->SetValue(TimeKey(0.0), mode); }
    void SetEnabled(bool on) { effect->GetSetting<bool>(SplitEffect::kEnableIndex)->SetValue(TimeKey(0.0), on); }

    std::shared_ptr<TempFramePool> pool;
    std::shared_ptr<VideoUniversalInfo> info;
    std::shared_ptr<SplitResource> resource;
    std::shared_ptr<SplitEffect> effect;
    std::shared_ptr<VideoFrame> first;
    std::shared_ptr<VideoFrame> second;
};

TEST_F(SplitView, HalfAndHalfAtTheMiddle) {
    EXPECT_DOUBLE_EQ(effect->GetSplitX(), 0.5);
    cv::Mat picture = Render(pool->CreateFrame(PairF(0, 0)));
    ASSERT_EQ(picture.cols, 1000);
    EXPECT_EQ(picture.at<cv::Vec4b>(2, 0)[0], 255);
    // Half of 1000 columns is 500, so column 499 is the last of the first input and 500 the first
    // of the second, with no blending between them.
    EXPECT_EQ(picture.at<cv::Vec4b>(2, 499)[0], 255);
    EXPECT_EQ(picture.at<cv::Vec4b>(2, 499)[2], 0);
    EXPECT_EQ(picture.at<cv::Vec4b>(2, 500)[2], 255);
    EXPECT_EQ(picture.at<cv::Vec4b>(2, 500)[0], 0);
    EXPECT_EQ(picture.at<cv::Vec4b>(2, 999)[2], 255);
}

TEST_F(SplitView, ModesAndTheEnableSettingShowOneInputWhole) {
    struct Case {
        bool enabled;
        int mode;
        int channel;  // 0 first (red), 2 second (blue)
    };
    // With the enable setting off, mode 0 shows the second input whole, while mode 1 still shows
    // the first.
    for (const Case& c : {Case{true, 1, 0}, Case{true, 2, 2}, Case{false, 0, 2}, Case{false, 1, 0}}) {
        SetEnabled(c.enabled);
        SetMode(c.mode);
        cv::Mat picture = Render(pool->CreateFrame(PairF(0, 0)));
        ASSERT_FALSE(picture.empty());
        // The mean covers the whole picture: a half split would give about 127 in both channels,
        // so values near 255 and 0 mean one input fills it all.
        const cv::Scalar mean = cv::mean(picture);
        EXPECT_NEAR(mean[c.channel], 255, 1) << c.enabled << " " << c.mode;
        // 2 minus the channel turns 0 into 2 and 2 into 0, picking the other input's channel.
        EXPECT_NEAR(mean[2 - c.channel], 0, 1) << c.enabled << " " << c.mode;
    }
}

TEST_F(SplitView, OutputTakesTheSecondInputsSizeAndBadInputsFail) {
    // Starts at 2000 by 50, so a result of 1000 by 4 shows that the filter resized the output.
    auto output = pool->CreateFrame(PairF(2000, 50));
    cv::Mat picture = Render(output);
    EXPECT_EQ(picture.size(), cv::Size(1000, 4));
    EXPECT_FALSE(effect->filter(info, nullptr, {first}, output));
    EXPECT_FALSE(effect->filter(info, nullptr, {first, nullptr}, output));
    EXPECT_FALSE(effect->filter(std::make_shared<UniversalInfo>(), nullptr, {first, second}, output));
    // No shared_ptr owns this stack object, so asking it for a shared pointer to itself throws
    // std::bad_weak_ptr.
    SplitResource loose;
    EXPECT_THROW(loose.CreateEffect(nullptr), std::bad_weak_ptr);
}

}  // namespace
