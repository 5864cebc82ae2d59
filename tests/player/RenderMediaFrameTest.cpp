/*
 * Checks, on the current GL device, how long a GLEnvironment's frames live and how
 * ImageAIProcessor turns a decoded frame upright. The first test watches a frame through a weak
 * pointer across the end of a scope. The second sends a CPU picture through a VideoFrame and the
 * renderer, then reads it back to compare size and channel count.
 */
#include <memory>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "Decoder/CVFrame.h"
#include "Decoder/VideoFrame.h"
#include "player/ImageAIProcessor.h"
#include "player/VideoUniversalInfo.h"
#include "pluginbase/OpenGL/GLDevice.h"
#include "pluginbase/OpenGL/GLEnvironment.h"
#include "pluginbase/OpenGL/GlobalOpenGL.h"
#include "pluginbase/OpenGL/Texture2D.h"
#include "tests/pluginbase/OpenGL/GLTestSupport.h"

namespace {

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
        auto asIs = scope.CreateFrame(PairF(0, 0));
        ASSERT_NE(asIs, nullptr);
        asIs->GetTexture()->Resize(7, 5, ImagePixelFormat::RGBA);
        kept = asIs;
        // This drops the test's last strong pointer, as `kept` is weak. The frame can then only
        // live through `scope`, which the expired() checks before and after the closing brace
        // show.
        asIs.reset();
        EXPECT_FALSE(kept.expired());
        scope.Keep(nullptr);
    }
    EXPECT_TRUE(kept.expired());
}

TEST_F(RenderFrames, MediaFramesComeOutUprightInRGBA) {
    auto info = std::make_shared<VideoUniversalInfo>(env.get());
    info->outputMode = 1;
    auto mat = std::make_shared<cv::Mat>(6, 10, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    auto decoded = VideoFrame::FromCVFrame(device, CVFrame::Create(mat));
    ASSERT_NE(decoded, nullptr);
    // A quarter turn swaps the sides: the 10 wide, 6 high picture must come back 6 wide, 10 high.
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

}  // namespace
