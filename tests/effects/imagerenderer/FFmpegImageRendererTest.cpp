/*
 * Runs the image renderer effect on small flat-coloured frames and checks the size, pixel format
 * and content of what it draws. A picture goes from a cv::Mat through CVFrame into a textured
 * VideoFrame, then through the effect's filter call into an output frame from the pool. Rotation,
 * aspect ratio and colour parameters are set on the input frame, while the output mode is set on
 * the shared info object. The tests need the current GL device that the base fixture provides.
 */
#include <memory>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/ColorParameter.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/imagerenderer/FFmpegImageRenderer.h"
#include "src/effects/imagerenderer/FFmpegImageRendererResource.h"
#include "tests/gl/opengl/GLTestSupport.h"

namespace {

// GetSize fills both dimensions at once, so each helper fetches the pair and returns one. The
// frame must already have a texture, as there is no null check.
int TextureWidth(const std::shared_ptr<VideoFrame>& frame) {
    int width = 0, height = 0;
    frame->GetTexture()->GetSize(width, height);
    return width;
}
int TextureHeight(const std::shared_ptr<VideoFrame>& frame) {
    int width = 0, height = 0;
    frame->GetTexture()->GetSize(width, height);
    return height;
}

class ImageRenderer : public CurrentDeviceTest {
protected:
    ImageRenderer() : CurrentDeviceTest("ImageRenderer") {}
    void SetUp() override {
        // The base set-up has to run first, because the pool and the info object are built on its
        // device.
        CurrentDeviceTest::SetUp();
        pool = std::make_shared<TempFramePool>(device);
        info = std::make_shared<VideoUniversalInfo>(device, pool);
        resource = std::make_shared<FFmpegImageRendererResource>();
        effect = resource->CreateEffect(nullptr);
    }
    void TearDown() override {
        // Released in the reverse order of creation and before the base tear-down, since both were
        // built on the device it manages.
        info.reset();
        pool.reset();
        CurrentDeviceTest::TearDown();
    }
    // A decoded frame: a 4-channel picture of the given coded size in a texture.
    std::shared_ptr<VideoFrame> Decoded(int width, int height) {
        // cv::Mat takes rows before columns, hence height first. The channel values 200, 100 and
        // 50 differ so that a swapped channel order would show when the picture is read back.
        auto mat = std::make_shared<cv::Mat>(height, width, CV_8UC4, cv::Scalar(200, 100, 50, 255));
        return VideoFrame::FromCVFrame(device, CVFrame::Create(mat));
    }
    // The frame starts with size zero, so any size found on it after filtering was set by the
    // effect.
    std::shared_ptr<VideoFrame> Output() { return pool->CreateFrame(PairF(0, 0)); }

    std::shared_ptr<TempFramePool> pool;
    std::shared_ptr<VideoUniversalInfo> info;
    std::shared_ptr<FFmpegImageRendererResource> resource;
    std::shared_ptr<Effect> effect;
};

TEST_F(ImageRenderer, OutputHasTheDisplaySize) {
    struct Case {
        int width, height, rotation;
        double aspect;
        int outWidth, outHeight;
    };
    // A quarter turn swaps the sides and a half turn keeps them. An aspect of -1 leaves the shape
    // alone, while a positive one keeps the height and derives the width: 64 x 100 at aspect 2
    // becomes 100 x 2 = 200 wide.
    for (const Case& c : {Case{192, 108, 90, -1.0, 108, 192}, Case{192, 108, 180, -1.0, 192, 108},
                          Case{64, 100, 0, 2.0, 200, 100}, Case{1920, 1080, 90, -1.0, 1080, 1920}}) {
        auto in = Decoded(c.width, c.height);
        ASSERT_NE(in, nullptr);
        in->SetOrientation(c.rotation, false);
        in->SetDisplayAspectRatio(c.aspect);
        auto out = Output();
        ASSERT_TRUE(effect->filter(info, nullptr, {in}, out)) << c.rotation;
        EXPECT_EQ(TextureWidth(out), c.outWidth);
        EXPECT_EQ(TextureHeight(out), c.outHeight);
        // The frame reports its own size besides the texture's, and both have to follow the
        // display size.
        EXPECT_EQ(out->GetWidth(), c.outWidth);
        EXPECT_EQ(out->GetHeight(), c.outHeight);
    }
}

TEST_F(ImageRenderer, TextureModeTwoKeepsHalfFloatForHdrOnly) {
    info->outputMode = 2;
    ColorParameter sdr;
    ColorParameter hdr;
    // Transfer code 16 is the PQ curve, which makes this the one HDR entry of the three.
    hdr.colorTransfer = 16;
    // BT.2020's 10-bit transfer code is BT.709's curve: SDR.
    ColorParameter bt2020Sdr;
    bt2020Sdr.colorTransfer = 14;
    for (auto* colour : {&sdr, &hdr, &bt2020Sdr}) {
        auto in = Decoded(16, 8);
        in->SetColorParameter(colour);
        in->SetColorConverted();
        auto out = Output();
        ASSERT_TRUE(effect->filter(info, nullptr, {in}, out));
        // The expected format is chosen by comparing addresses, so only the hdr object expects
        // half floats.
        EXPECT_EQ(out->GetTexture()->GetFormat(),
                  colour == &hdr ? ImagePixelFormat::RGBA16F : ImagePixelFormat::RGBA)
            << colour->colorTransfer;
        in->SetColorParameter(nullptr);
    }
    // The same HDR input under mode 1 gives 8-bit RGBA, which shows that the mode and the transfer
    // curve must both ask for half floats.
    info->outputMode = 1;
    auto in = Decoded(16, 8);
    in->SetColorParameter(&hdr);
    in->SetColorConverted();
    auto out = Output();
    ASSERT_TRUE(effect->filter(info, nullptr, {in}, out));
    EXPECT_EQ(out->GetTexture()->GetFormat(), ImagePixelFormat::RGBA);
    in->SetColorParameter(nullptr);
}

TEST_F(ImageRenderer, DrawsThePictureUpright) {
    auto in = Decoded(8, 4);
    in->SetOrientation(90, false);
    auto out = Output();
    info->outputMode = 1;
    ASSERT_TRUE(effect->filter(info, nullptr, {in}, out));
    auto back = CVFrame::FromVideoFrame(device, out);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->HasMat());
    // The 8 x 4 input turned by 90 degrees comes back 4 wide and 8 high. As the fill is flat, an
    // undrawn area or swapped channels would pull the means away from 200 and 50; the tolerance of
    // 2 leaves room for rounding.
    EXPECT_EQ(back->GetMat()->cols, 4);
    EXPECT_EQ(back->GetMat()->rows, 8);
    const cv::Scalar mean = cv::mean(*back->GetMat());
    EXPECT_NEAR(mean[0], 200, 2);
    EXPECT_NEAR(mean[2], 50, 2);
}

TEST_F(ImageRenderer, RefusesMissingInputsAndLeavesTheOutput) {
    auto out = Output();
    // A distinctive 5 x 5 size is given first, so that a refused call which still resized the
    // output would be noticed.
    out->GetTexture()->Resize(5, 5, ImagePixelFormat::RGBA);
    EXPECT_FALSE(effect->filter(info, nullptr, {}, out));
    EXPECT_FALSE(effect->filter(info, nullptr, {nullptr}, out));
    // The plain UniversalInfo base is refused even with a good frame; the effect needs the video
    // variant.
    EXPECT_FALSE(effect->filter(std::make_shared<UniversalInfo>(), nullptr, {Decoded(4, 4)}, out));
    EXPECT_EQ(TextureWidth(out), 5);
    EXPECT_FALSE(effect->IsEnabled());
    EXPECT_TRUE(effect->IsBuiltIn());
    FFmpegImageRendererResource loose;
    // CreateEffect needs a shared owner of the resource, so calling it on a stack object throws.
    // This is why the fixture builds its resource with make_shared.
    EXPECT_THROW(loose.CreateEffect(nullptr), std::bad_weak_ptr);
}

}  // namespace
