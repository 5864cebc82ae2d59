#include <memory>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/pipeline/player/ExportResource.h"
#include "src/pipeline/player/ImageAIProcessor.h"
#include "src/pipeline/player/OutputQueue.h"
#include "tests/pipeline/player/StoreTestSupport.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/platform/egl/GLApi.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Texture2D.h"
#include "tests/gl/opengl/GLTestSupport.h"

namespace {

// A stand-in text effect: copies the background and fills its left half's top rows with green.
class RectTextEffect : public storetest::ValueEffect {
public:
    RectTextEffect() : ValueEffect(0) {}
    // Counts calls, not successes: it goes up before the argument checks in filter.
    int runs = 0;
    // Draws the source over the whole output, then clears a scissored box to green. The source
    // arrives as a void pointer and is cast unchecked, so the caller must pass a VideoFrame.
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& source,
                const std::vector<std::shared_ptr<VideoFrame>>&, const std::shared_ptr<VideoFrame>& output) override {
        ++runs;
        auto render = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
        auto base = std::static_pointer_cast<VideoFrame>(source);
        if (!render || !base || !output || !output->GetTexture()) return false;
        GLPainter* painter = render->device->GetPainter();
        const auto [width, height] = render->outputSize;
        // The texture and the frame each carry a size, so both are set, and this happens before
        // the texture is bound as the drawing target.
        output->GetTexture()->Resize(width, height, ImagePixelFormat::RGBA);
        output->SetSize(width, height);
        if (!painter->GetFrameBuffer()->Bind(output->GetTexture())) return false;
        // The background has to go first; drawn after the clear it would cover the green.
        painter->render_transform2(base->GetTexture(), false, false, 0);
        glEnable(GL_SCISSOR_TEST);
        // glClear respects the scissor box, so only this part turns green. For a 10 x 8 output the
        // box is 5 x 4 pixels from GL's origin.
        glScissor(0, 0, width / 2, height / 2);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Scissoring is context state: left on, it would clip whatever is drawn next on this
        // device.
        glDisable(GL_SCISSOR_TEST);
        painter->GetFrameBuffer()->Unbind(true);
        return true;
    }
};

class TextBlock final : public BlockAttribute {
public:
    TextBlock() : BlockAttribute(nullptr, TimeKey(1000), false, {}) {}
    // Gives null for every other id, and also for "TextAttribute" as long as text has not been
    // set.
    std::shared_ptr<MediaAttribute> GetAttribute(const std::string& id) override {
        return id == "TextAttribute" ? text : nullptr;
    }
    std::shared_ptr<MediaAttribute> text;
};

class RenderFrames : public CurrentDeviceTest {
protected:
    RenderFrames() : CurrentDeviceTest("RenderFrames") {}
};

TEST_F(RenderFrames, EnvironmentFramesAreSizedAndLiveUntilTheScopeEnds) {
    std::weak_ptr<VideoFrame> kept;
    {
        GLEnvironment scope(device);
        auto sized = scope.CreateFrame(PairF(30, 20));
        ASSERT_NE(sized, nullptr);
        int width = 0, height = 0;
        sized->GetTexture()->GetSize(width, height);
        EXPECT_EQ(width, 30);
        EXPECT_EQ(height, 20);
        // A zero size still yields a frame with a texture, and the caller sizes it, here to 7 x 5.
        auto asIs = scope.CreateFrame(PairF(0, 0));
        ASSERT_NE(asIs, nullptr);
        asIs->GetTexture()->Resize(7, 5, ImagePixelFormat::RGBA);
        kept = asIs;
        // Drops the test's own reference, so from here only the scope can be keeping the frame
        // alive.
        asIs.reset();
        EXPECT_FALSE(kept.expired());
        scope.Keep(nullptr);
    }
    EXPECT_TRUE(kept.expired());
}

TEST_F(RenderFrames, MediaFramesComeOutUprightInRGBA) {
    auto info = std::make_shared<VideoUniversalInfo>(env.get());
    info->outputMode = 1;
    // cv::Mat takes rows first: this picture is 10 wide and 6 high. Turned by 270 degrees it must
    // come out 6 wide and 10 high, which cv::Size(6, 10) below states width first.
    auto mat = std::make_shared<cv::Mat>(6, 10, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    auto decoded = VideoFrame::FromCVFrame(device, CVFrame::Create(mat));
    ASSERT_NE(decoded, nullptr);
    decoded->SetOrientation(270, false);
    auto rendered = ImageAIProcessor::RenderMediaFrame(info, decoded);
    ASSERT_NE(rendered, decoded);
    auto back = CVFrame::FromVideoFrame(device, rendered);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->HasMat());
    EXPECT_EQ(back->GetMat()->size(), cv::Size(6, 10));
    EXPECT_EQ(back->GetMat()->channels(), 4);

    // Without an environment the input comes back.
    auto bare = std::make_shared<VideoUniversalInfo>();
    EXPECT_EQ(ImageAIProcessor::RenderMediaFrame(bare, decoded), decoded);
    EXPECT_EQ(ImageAIProcessor::ImageRendererEffect(), ImageAIProcessor::ImageRendererEffect());
}

TEST_F(RenderFrames, PreviewWithoutRenderingOnlyLimitsAndExportRunsTheChain) {
    DecodeResult result;
    result.source = CVFrame::Create(std::make_shared<cv::Mat>(3000, 5000, CV_8UC3, cv::Scalar(1, 2, 3)));
    // Without a device the call fails; the next one differs only in having one.
    EXPECT_FALSE(ImageAIProcessor::ProcessPreview(nullptr, nullptr, nullptr, {}, false, false, result, nullptr));
    ASSERT_TRUE(ImageAIProcessor::ProcessPreview(nullptr, device, nullptr, {}, false, false, result, nullptr));
    auto limited = std::dynamic_pointer_cast<CVFrame>(result.source);
    ASSERT_NE(limited, nullptr);
    // The width is cut from 5000 to 4096 and the height follows: 3000 * 4096 / 5000 = 2457.6,
    // truncated to 2457. The limited picture replaces result.source.
    EXPECT_EQ(limited->GetMat()->size(), cv::Size(4096, 2457));

    auto invert = std::make_shared<storetest::InvertAIEffect>();
    auto chain = std::make_shared<storetest::ChainAttribute>(MediaAttribute::EffectList{invert});
    RenderItem item{nullptr, chain, nullptr};
    DecodeResult small;
    small.source = CVFrame::Create(std::make_shared<cv::Mat>(4, 4, CV_8UC3, cv::Scalar(10, 20, 30)));
    std::vector<double> reports;
    // The two flags choose the work: both false only limits the size, the first true renders as an
    // export, and the second true, used further down, renders as a preview.
    ASSERT_TRUE(ImageAIProcessor::ProcessPreview([&](double value) { reports.push_back(value); }, device, nullptr,
                                                 item, true, false, small, nullptr));
    EXPECT_EQ(invert->runs, 1);
    EXPECT_EQ(invert->lastQuality, 1) << "an export is a quality render";
    DecodeResult preview;
    preview.source = CVFrame::Create(std::make_shared<cv::Mat>(4, 4, CV_8UC3, cv::Scalar(10, 20, 30)));
    ASSERT_TRUE(
        ImageAIProcessor::ProcessPreview(nullptr, device, nullptr, item, false, true, preview, nullptr));
    EXPECT_EQ(invert->runs, 2);
    EXPECT_EQ(invert->lastQuality, 0) << "a preview may trade quality for speed";
    auto out = std::dynamic_pointer_cast<CVFrame>(small.target);
    ASSERT_NE(out, nullptr);
    // Each channel is inverted: 255 - 10, 255 - 20 and 255 - 30. The rendered picture is found in
    // target, not in source.
    EXPECT_EQ(out->GetMat()->at<cv::Vec3b>(0, 0), cv::Vec3b(245, 235, 225));
}

TEST_F(RenderFrames, RenderEffectReportsToTheQueueAndFailsWithAWarning) {
    auto invert = std::make_shared<storetest::InvertAIEffect>();
    auto queue = std::make_shared<OutputQueue>();
    auto picture = MakeExportResource(nullptr, -1, 0, PairF(4, 4), invert);
    auto input = CVFrame::Create(std::make_shared<cv::Mat>(4, 4, CV_8UC3, cv::Scalar(0, 0, 0)));
    auto out = ImageAIProcessor::RenderEffect(device, invert, nullptr, input, queue, picture);
    ASSERT_NE(std::dynamic_pointer_cast<CVFrame>(out), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<CVFrame>(out)->GetMat()->at<cv::Vec3b>(1, 1), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(invert->lastQuality, 1) << "the group export renders for keeps";
    // Device, input and queue stay as in the successful call, so the null result comes from this
    // switch alone.
    invert->fail = true;
    // Has to exist before the failing call to catch its warning.
    LogCapture log;
    EXPECT_EQ(ImageAIProcessor::RenderEffect(device, invert, nullptr, input, queue, picture), nullptr);
    EXPECT_TRUE(log.Contains("RenderEffect: Filter Failed."));
    EXPECT_EQ(ImageAIProcessor::RenderEffect(device, invert, nullptr, CVFrame::Create(), queue, picture), nullptr);
}

TEST_F(RenderFrames, TextLayersDrawOverHostPictures) {
    auto picture = CVFrame::Create(std::make_shared<cv::Mat>(8, 10, CV_8UC4, cv::Scalar(200, 0, 0, 255)));
    // Without blocks the frame comes back as it is, also a GL frame without texture.
    EXPECT_EQ(ImageAIProcessor::RenderText(device, *env, nullptr, true, picture, PairF(0, 0), PairF(1, 1), 1), picture);
    // A frame without a texture passes through as long as there is nothing to draw; the end of
    // this test gives the same frame a block to draw, and it fails.
    auto none = std::make_shared<VideoFrame>();
    auto emptyList = std::make_shared<std::vector<std::shared_ptr<BlockAttribute>>>();
    EXPECT_EQ(ImageAIProcessor::RenderText(device, *env, emptyList, false, none, PairF(0, 0), PairF(1, 1), 1), none);

    auto text = std::make_shared<RectTextEffect>();
    auto block = std::make_shared<TextBlock>();
    block->text = std::make_shared<storetest::ChainAttribute>(MediaAttribute::EffectList{text});
    auto blocks = std::make_shared<std::vector<std::shared_ptr<BlockAttribute>>>(
        std::vector<std::shared_ptr<BlockAttribute>>{block});
    // The flag after the blocks is true where the input is a CVFrame and false for the GL frame;
    // here the result comes back as a CVFrame too.
    auto drawn = std::dynamic_pointer_cast<CVFrame>(
        ImageAIProcessor::RenderText(device, *env, blocks, true, picture, PairF(0, 0), PairF(1, 1), 1));
    ASSERT_NE(drawn, nullptr);
    ASSERT_TRUE(drawn->HasMat());
    EXPECT_EQ(text->runs, 1);
    const cv::Mat& out = *drawn->GetMat();
    ASSERT_EQ(out.size(), cv::Size(10, 8));
    // Indices are row, then column: row 7, column 0 lies in the green 5 x 4 box, while row 0,
    // column 9 is outside it in both directions.
    EXPECT_EQ(out.at<cv::Vec4b>(7, 0), cv::Vec4b(0, 255, 0, 255));   // filled corner (GL rows start at the bottom)
    EXPECT_EQ(out.at<cv::Vec4b>(0, 9), cv::Vec4b(200, 0, 0, 255));   // background elsewhere

    // A GL frame without texture cannot be drawn on.
    LogCapture log;
    EXPECT_EQ(ImageAIProcessor::RenderText(device, *env, blocks, false, none, PairF(0, 0), PairF(1, 1), 1), nullptr);
    EXPECT_TRUE(log.Contains("RenderText got none texture."));
}

}  // namespace
