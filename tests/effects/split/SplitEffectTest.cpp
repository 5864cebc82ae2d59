/*
 * Checks the split view effect, which shows the first input left of a line and the second right of
 * it, and the control that drags this line. The effect tests render a red and a blue picture and
 * read the pixels back, so a channel tells which input is seen. The control tests press, move and
 * release in pixels of an imagined 1000 x 600 view, converted to the picture points a device would
 * pass, and then read the split position from the effect. Painting is checked on a frame of the
 * view's size.
 */
#include <memory>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/platform/egl/GLApi.h"
#include "src/effects/controls/GLController.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/effects/split/GLSplitCtrl.h"
#include "src/effects/split/SplitEffect.h"
#include "src/effects/split/SplitResource.h"
#include "tests/gl/opengl/GLTestSupport.h"

namespace {

// Holds an effect with its two inputs, both 1000 x 4, so that a column number divided by 1000 is
// directly a split position.
class SplitView : public CurrentDeviceTest {
protected:
    SplitView() : CurrentDeviceTest("SplitView") {}
    void SetUp() override {
        CurrentDeviceTest::SetUp();
        pool = std::make_shared<TempFramePool>(device);
        info = std::make_shared<VideoUniversalInfo>(device, pool);
        // The resource must be owned by a shared_ptr, since CreateEffect throws std::bad_weak_ptr
        // without one.
        resource = std::make_shared<SplitResource>();
        effect = std::dynamic_pointer_cast<SplitEffect>(resource->CreateEffect(nullptr));
        ASSERT_NE(effect, nullptr);
        first = Solid(1000, 4, cv::Scalar(255, 0, 0, 255));
        second = Solid(1000, 4, cv::Scalar(0, 0, 255, 255));
    }
    void TearDown() override {
        // The frames hold GL textures, which can only be deleted while their context is current,
        // so they go before the base class tears down; the pool follows the objects made with it.
        first.reset();
        second.reset();
        info.reset();
        pool.reset();
        CurrentDeviceTest::TearDown();
    }
    std::shared_ptr<VideoFrame> Solid(int width, int height, const cv::Scalar& colour) {
        // The cv::Mat constructor takes rows first, hence height before width.
        auto mat = std::make_shared<cv::Mat>(height, width, CV_8UC4, colour);
        return VideoFrame::FromCVFrame(device, CVFrame::Create(mat));
    }
    cv::Mat Render(const std::shared_ptr<VideoFrame>& output) {
        // A failed filter is reported but does not stop the helper, and a failed read-back gives
        // an empty picture, so callers check the size or emptiness before they read pixels.
        EXPECT_TRUE(effect->filter(info, nullptr, {first, second}, output));
        auto back = CVFrame::FromVideoFrame(device, output);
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
    // 0.5 of 1000 puts the border at column 500: 499 is the last column of the first input and 500
    // the first of the second.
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
    // Modes 1 and 2 show the first and the second input whole. With the effect switched off, mode
    // 0 shows the second input instead of a split, while mode 1 still shows the first.
    for (const Case& c : {Case{true, 1, 0}, Case{true, 2, 2}, Case{false, 0, 2}, Case{false, 1, 0}}) {
        SetEnabled(c.enabled);
        SetMode(c.mode);
        cv::Mat picture = Render(pool->CreateFrame(PairF(0, 0)));
        ASSERT_FALSE(picture.empty());
        // A mean of 255 in one channel and 0 in the other is possible only if one input fills the
        // whole picture, so no pixel has to be picked.
        const cv::Scalar mean = cv::mean(picture);
        EXPECT_NEAR(mean[c.channel], 255, 1) << c.enabled << " " << c.mode;
        // 2 - channel is the other input's colour: 0 and 2 change places.
        EXPECT_NEAR(mean[2 - c.channel], 0, 1) << c.enabled << " " << c.mode;
    }
}

TEST_F(SplitView, OutputTakesTheSecondInputsSizeAndBadInputsFail) {
    // Neither side matches the inputs, so the 1000 x 4 found afterwards must have been set by the
    // effect.
    auto output = pool->CreateFrame(PairF(2000, 50));
    cv::Mat picture = Render(output);
    EXPECT_EQ(picture.size(), cv::Size(1000, 4));
    EXPECT_FALSE(effect->filter(info, nullptr, {first}, output));
    EXPECT_FALSE(effect->filter(info, nullptr, {first, nullptr}, output));
    // The base type of the info is not enough for this effect and is refused like a missing input.
    EXPECT_FALSE(effect->filter(std::make_shared<UniversalInfo>(), nullptr, {first, second}, output));
    // An object on the stack has no shared_ptr owner, which is the case that throws.
    SplitResource loose;
    EXPECT_THROW(loose.CreateEffect(nullptr), std::bad_weak_ptr);
}

// Adds the control and a host whose callbacks imitate a zoomed view, so that a mix-up of picture
// points and view fractions would show as a wrong split position.
class SplitControl : public SplitView {
protected:
    void SetUp() override {
        SplitView::SetUp();
        host = std::make_unique<GLController>(device, nullptr, [] {}, 0);
        // The second callback is the render request; counting its calls shows that a drag asks for
        // a new picture.
        host->SetGeometryCallbacks(nullptr, [this] { ++renders; }, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
        // As on a preview screen: the device passes points of the picture, shown here at twice
        // the fitted size with its centre in the view's centre; the line lives in view fractions.
        host->SetMappingCallbacks(
            [] { return PairF(1000, 600); }, [] { return ValueKey(1.0); }, nullptr,
            [](PairF view) { return PairF(0.5 + (view.x.value - 0.5) / 2, 0.5 + (view.y.value - 0.5) / 2); },
            [](PairF picture) { return PairF(0.5 + (picture.x.value - 0.5) * 2, 0.5 + (picture.y.value - 0.5) * 2); },
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        control.SetController(host.get());
        control.BindEffect(effect);
    }
    void TearDown() override {
        host.reset();
        SplitView::TearDown();
    }
    // The point of the picture the device passes for a view pixel (x from the left, y from the top
    // of the 1000 x 600 view).
    static PairF At(double x, double y) {
        // Undoes the zoom of two and turns y over, as pixels count from the top. View pixel (700,
        // 300) is the fraction (0.7, 0.5) and becomes the picture point (0.6, 0.5).
        return PairF(0.5 + (x / 1000 - 0.5) / 2, 0.5 + ((1 - y / 600) - 0.5) / 2);
    }
    // Presses at `from`, moves to `to` and releases there (view pixels).
    void Drag(PairF from, PairF to) {
        MouseShape cursor;
        // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
        ASSERT_TRUE(control.mousePress(At(from.x.value, from.y.value), 1, 0, cursor));
        EXPECT_EQ(cursor.shape, GLSplitCtrl::kResizeCursor);
        EXPECT_TRUE(control.IsBusy());
        EXPECT_TRUE(control.mouseMove(At(to.x.value, to.y.value), 1, 0, cursor));
        EXPECT_TRUE(control.mouseRelease(At(to.x.value, to.y.value), 1, 0, cursor));
        EXPECT_FALSE(control.IsBusy());
    }

    std::unique_ptr<GLController> host;
    GLSplitCtrl control;
    int renders = 0;
};

TEST_F(SplitControl, DragsSnapToTheMiddleAndStayInsideTheView) {
    // Each drag has to start where the one before left the line, or its press would miss: 700
    // here, then the middle, then 999.
    Drag(PairF(500, 300), PairF(700, 300));
    EXPECT_NEAR(effect->GetSplitX(), 0.7, 1e-9);
    EXPECT_GT(renders, 0);
    Drag(PairF(700, 100), PairF(504, 100));  // within 5 px of the middle
    EXPECT_DOUBLE_EQ(effect->GetSplitX(), 0.5);
    Drag(PairF(500, 10), PairF(1400, 10));
    // The line stops at the last pixel column, 999 of 1000, so it can still be grabbed; on the
    // left it stops at 0.
    EXPECT_DOUBLE_EQ(effect->GetSplitX(), 999.0 / 1000.0);
    Drag(PairF(999, 10), PairF(-300, 10));
    EXPECT_DOUBLE_EQ(effect->GetSplitX(), 0.0);
    // CreateCtrl hands over a raw pointer, and the caller has to delete it.
    std::unique_ptr<GLCtrlBase> made(effect->CreateCtrl(""));
    EXPECT_EQ(made->GetName(), effect->GetCtrlName());
    control.ResetSplitPosition();
    EXPECT_DOUBLE_EQ(effect->GetSplitX(), 0.5);
}

TEST_F(SplitControl, HandleIsHitOnlyAtMidHeight) {
    MouseShape cursor;
    // The handle reaches further sideways than the line, but only around mid-height: 10 px beside
    // the line is a hit at y = 300 and a miss at y = 20, where 4 px still hits.
    EXPECT_TRUE(control.mousePress(At(510, 300), 1, 0, cursor));
    // Ends the drag, so the busy check after the next press speaks about that press alone.
    control.Cancel();
    EXPECT_FALSE(control.mousePress(At(510, 20), 1, 0, cursor));
    EXPECT_FALSE(control.IsBusy());
    EXPECT_TRUE(control.mousePress(At(504, 20), 1, 0, cursor));  // on the line
    EXPECT_TRUE(control.focusOut());
    EXPECT_FALSE(control.IsBusy());
    // Beside the line the press is left to the other controls (the view's pan).
    EXPECT_FALSE(control.mousePress(At(530, 300), 1, 0, cursor));
}

TEST_F(SplitControl, InactiveControlLeavesEventsUnused) {
    MouseShape cursor;
    // Mode 1 shows one input whole, so there is no line to drag. Each condition is undone before
    // the next is set, so that every refusal has a single cause.
    SetMode(1);
    EXPECT_FALSE(control.mousePress(At(500, 300), 1, 0, cursor));
    EXPECT_FALSE(control.mouseMove(At(500, 300), 1, 0, cursor));
    EXPECT_FALSE(control.mouseRelease(At(500, 300), 1, 0, cursor));
    SetMode(0);
    control.SetLocked(true);
    EXPECT_FALSE(control.mousePress(At(500, 300), 1, 0, cursor));
    control.SetLocked(false);
    control.BindEffect(nullptr);
    EXPECT_FALSE(control.mousePress(At(500, 300), 1, 0, cursor));
}

TEST_F(SplitControl, PaintsTheShadowAndTheAmberLine) {
    auto target = pool->CreateFrame(PairF(1000, 600));
    // Clears the target to pure blue, which makes both the line and the darkening visible in
    // channel 2.
    ASSERT_TRUE(fbo->BindColor(target->GetTexture(), FrameBufferObject::Color{0.0f, 0.0f, 1.0f, 1.0f}));
    control.Paint(TimeKey(0.0));
    // Painting goes to the bound target, so it is unbound before the frame is read back.
    fbo->Unbind(true);
    auto back = CVFrame::FromVideoFrame(device, target);
    ASSERT_NE(back, nullptr);
    const cv::Mat& picture = *back->GetMat();
    // The line at x = 0.5 * 1000 + 1, amber over the blue background.
    const cv::Vec4b line = picture.at<cv::Vec4b>(100, 501);
    EXPECT_GT(line[0], 240);
    EXPECT_NEAR(line[1], 219, 3);
    EXPECT_LT(line[2], 15);
    // Beside it the shadow darkens the background to about half.
    const cv::Vec4b shadow = picture.at<cv::Vec4b>(100, 500);
    EXPECT_NEAR(shadow[2], 128, 20);
    // 200 columns from the line the background must be untouched, so the shadow stays narrow.
    EXPECT_EQ(picture.at<cv::Vec4b>(100, 300)[2], 255);
}

}  // namespace
