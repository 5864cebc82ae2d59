// The super-resolution effect over texture frames on real GL (Mesa through EGL), with the "invert"
// model on ONNX Runtime's CPU: read back, enlarged on the host, uploaded; alpha split and merged on
// the GPU. Results are read with glReadPixels and compared with the memory road on the same pixels.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/gl/frames/FilteringProgress.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/ai/effects/SuperResolutionAIZELQResource.h"
#include "src/ai/effects/SuperResolutionZELQAI.h"
#include "src/platform/egl/GLApi.h"
#include "src/base/mediahost/AIProcessingEnabled.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "tests/ai/effects/SrTestSupport.h"
#include "tests/gl/opengl/GLTestSupport.h"

namespace {

using srtest::RandomImage;
using srtest::SrHost;

// Runs the super-resolution effect on uploaded GL textures and compares the pixels read back with
// pictures worked out on the host. A test loads a model into the shared host, builds an effect on
// it, uploads a random or plain image, filters it into a frame from the pool and reads the
// result's texture. SetUp builds the pool on the device and then the info on both, so filter calls
// given this info work on the fixture's device. Further tests cover refused calls and the
// per-stage copies of the info.
class SuperResolutionTexture : public CurrentDeviceTest {
protected:
    SuperResolutionTexture() : CurrentDeviceTest("SuperResolutionTexture") {}

    void SetUp() override {
        CurrentDeviceTest::SetUp();
        pool = std::make_shared<TempFramePool>(device);
        info = std::make_shared<VideoUniversalInfo>(device, pool);
    }
    void TearDown() override {
        // Released in the reverse of the order they were made, and before the base class tears
        // down the device both were built on.
        info.reset();
        pool.reset();
        CurrentDeviceTest::TearDown();
    }

    std::shared_ptr<SuperResolutionZELQAI> MakeEffect() {
        // The effect works on the fixture's own host, so the tests call sr.Load before they
        // filter.
        return std::make_shared<SuperResolutionZELQAI>(resource, nullptr, sr.host);
    }
    // A texture frame holding the image (rows from the top, as images keep them).
    std::shared_ptr<VideoFrame> Upload(const cv::Mat& image) {
        // The clone gives the frame pixels of its own; copying the cv::Mat alone would share the
        // caller's buffer.
        return VideoFrame::FromCVFrame(device, CVFrame::Create(std::make_shared<cv::Mat>(image.clone())));
    }
    // The texture's picture as an image with the top row first, read by GL itself.
    cv::Mat Read(Texture2D* texture, int type) {
        int w = 0, h = 0;
        texture->GetSize(w, h);
        cv::Mat image(h, w, type);
        EXPECT_TRUE(fbo->BindClear(texture, false));
        // GL pads rows to 4 bytes by default, while the Mat's rows are packed: an RGB row of 30
        // pixels is 90 bytes, which GL would write as 92, running past the buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, type == CV_8UC4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, image.data);
        fbo->Unbind(true);
        // glReadPixels starts at the bottom row, so the picture is turned over to put the top row
        // first.
        cv::flip(image, image, 0);
        return image;
    }

    SrHost sr;
    std::shared_ptr<SuperResolutionAIZELQResource> resource =
        std::make_shared<SuperResolutionAIZELQResource>();
    std::shared_ptr<TempFramePool> pool;
    std::shared_ptr<VideoUniversalInfo> info;
};

TEST_F(SuperResolutionTexture, RgbTextureMatchesTheMemoryRoadInTheSameRowOrder) {
    sr.Load("invert", SrHost::RoomyHost());
    auto effect = MakeEffect();
    const cv::Mat image = RandomImage(300, 200, CV_8UC3);
    // Asked for with 4 and 4, far from the 600 x 400 checked below, so those checks show that the
    // filter sets the output's size.
    auto output = pool->CreateFrame(PairF(ValueKey(4), ValueKey(4)));
    std::vector<double> fractions;
    // The callback refers to a local of this test while info lives until TearDown, so it must not
    // be called once the body has ended.
    info->progress = [&](double f) { fractions.push_back(f); };
    ::LogCapture log;
    ASSERT_TRUE(effect->filter(info, nullptr, {Upload(image)}, output));
    EXPECT_EQ(output->GetWidth(), 600);
    EXPECT_EQ(output->GetHeight(), 400);
    const cv::Mat actual = Read(output->GetTexture(), CV_8UC3);

    auto memoryOut = CVFrame::Create();
    // With a null info and CVFrames on both sides, the same effect takes the memory road.
    ASSERT_TRUE(effect->filter(nullptr, nullptr, {CVFrame::Create(std::make_shared<cv::Mat>(image.clone()))},
                               memoryOut));
    srtest::FailureImages failure("texture_rgb");
    failure.Keep(actual, *memoryOut->GetMat());
    EXPECT_EQ(cv::norm(actual, *memoryOut->GetMat(), cv::NORM_INF), 0.0);
    // Agreement between the two roads would not reveal an error they share, such as flipped rows,
    // so the result is also held against a prediction made from the input.
    EXPECT_EQ(cv::norm(actual, srtest::PredictInvert(image), cv::NORM_INF), 0.0);
    // The capture spans both filter calls; a total from each road would make this 2.
    EXPECT_EQ(log.Count("[ImageAI]Total: "), 1);
    EXPECT_TRUE(log.Contains("[ImageAI]This picture is not full of same color."));
    // Must stop the test here, as back() on an empty vector is undefined.
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
}

TEST_F(SuperResolutionTexture, RgbaTextureGetsTheEnlargedAlphaBack) {
    sr.Load("invert", SrHost::RoomyHost());
    auto effect = MakeEffect();
    const cv::Mat image = RandomImage(40, 30, CV_8UC4, 11);
    auto output = pool->CreateFrame(PairF(ValueKey(4), ValueKey(4)));
    ASSERT_TRUE(effect->filter(info, nullptr, {Upload(image)}, output));
    const cv::Mat actual = Read(output->GetTexture(), CV_8UC4);
    // A fatal check, because cv::norm below throws when the sizes differ.
    ASSERT_EQ(actual.size(), cv::Size(80, 60));
    std::vector<cv::Mat> planes;
    cv::split(image, planes);
    cv::Mat colour, alpha;
    cv::merge(std::vector<cv::Mat>{planes[0], planes[1], planes[2]}, colour);
    // Alpha is repeated into three channels to form a picture the model can take. It passes
    // through the model like the colour does, so the expected alpha is the model's result, not a
    // plain enlargement.
    cv::merge(std::vector<cv::Mat>{planes[3], planes[3], planes[3]}, alpha);
    std::vector<cv::Mat> expected;
    cv::split(srtest::PredictInvert(colour), expected);
    std::vector<cv::Mat> alphaPlanes;
    cv::split(srtest::PredictInvert(alpha), alphaPlanes);
    // One plane of the enlarged grey picture becomes the fourth channel, after the three colour
    // planes.
    expected.push_back(alphaPlanes[0]);
    cv::Mat want;
    cv::merge(expected, want);
    srtest::FailureImages failure("texture_rgba");
    failure.Keep(actual, want);
    EXPECT_EQ(cv::norm(actual, want, cv::NORM_INF), 0.0);
}

TEST_F(SuperResolutionTexture, SingleColourIsFilledWithoutInference) {
    sr.Load("invert", SrHost::RoomyHost());
    auto effect = MakeEffect();
    const cv::Mat image(20, 30, CV_8UC3, cv::Scalar(12, 34, 56));
    auto output = pool->CreateFrame(PairF(ValueKey(4), ValueKey(4)));
    ::LogCapture log;
    ASSERT_TRUE(effect->filter(info, nullptr, {Upload(image)}, output));
    EXPECT_TRUE(log.Contains("[ImageAI]Maybe this picture is full of same color RGB(12,34,56)."));
    EXPECT_FALSE(log.Contains("not full of same color"));
    EXPECT_EQ(log.Count("[ImageAI]Total: "), 1);
    const cv::Mat actual = Read(output->GetTexture(), CV_8UC3);
    EXPECT_EQ(actual.size(), cv::Size(60, 40));
    // The input's colour comes back unchanged at twice the size; cv::Mat takes rows first, so 40,
    // 60 here is the 60 x 40 size above.
    EXPECT_EQ(cv::norm(actual, cv::Mat(40, 60, CV_8UC3, cv::Scalar(12, 34, 56)), cv::NORM_INF), 0.0);
}

TEST_F(SuperResolutionTexture, RefusesWhatItCannotRun) {
    sr.Load("invert", SrHost::RoomyHost());
    auto effect = MakeEffect();
    auto input = Upload(RandomImage(8, 8, CV_8UC3));
    ::LogCapture log;
    // The pointer is valid but the frame is default-constructed, and it is refused with the
    // message for a null output.
    EXPECT_FALSE(effect->filter(info, nullptr, {input}, std::make_shared<VideoFrame>()));
    EXPECT_TRUE(log.Contains("[ImageAI]filter() outputFrame is nullptr."));
    EXPECT_FALSE(effect->filter(std::make_shared<VideoUniversalInfo>(), nullptr, {input},
                                pool->CreateFrame(PairF(ValueKey(4), ValueKey(4)))));
    EXPECT_TRUE(log.Contains("[ImageAI]filter() fbo is nullptr."));
    // This flag is global, so it is set back right after the call. The check between is an EXPECT,
    // which does not leave the test on failure and so cannot skip the restore.
    AIProcessingEnabled.store(false);
    EXPECT_FALSE(effect->filter(info, nullptr, {input}, pool->CreateFrame(PairF(ValueKey(4), ValueKey(4)))));
    AIProcessingEnabled.store(true);
    // Covers all three refused calls: none got as far as logging a total.
    EXPECT_EQ(log.Count("[ImageAI]Total: "), 0);
    // A texture without alpha has no grey picture to give, but one with alpha does.
    EXPECT_EQ(SuperResolutionZELQAI::Alpha2RGB(info, std::make_shared<VideoFrame>()), nullptr);
    EXPECT_NE(SuperResolutionZELQAI::Alpha2RGB(info, Upload(RandomImage(4, 4, CV_8UC4))), nullptr);
}

TEST_F(SuperResolutionTexture, StageCopiesShareTheDeviceAndThePool) {
    info->progress = [](double) {};
    FilteringProgress progress(info, 2);
    for (int stage : {0, 1}) {
        std::shared_ptr<VideoUniversalInfo> copy = progress.MakeStageInfo(stage);
        ASSERT_NE(copy, nullptr);
        // Pointers are compared: a stage must hold the very same device and pool, not equivalents
        // of its own.
        EXPECT_EQ(copy->device, device);
        EXPECT_EQ(copy->framePool, pool);
    }
}

}  // namespace
