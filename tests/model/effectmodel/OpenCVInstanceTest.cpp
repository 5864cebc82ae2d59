// The OpenCV bridge on real GL. This machine has no OpenCL platform, so every conversion takes its
// host-memory road; the results are read back with glReadPixels.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include <opencv2/core.hpp>

#include "src/gl/frames/OpenCVInstance.h"
#include "src/gl/frames/VideoEffect.h"
#include "src/model/effectmodel/VideoEffectResource.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/ResizeTextureToSize.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "tests/gl/opengl/GLTestSupport.h"

namespace {

// Used where the texture's real size comes later, from the upload or the conversion.
const PairF kNoSize(ValueKey(0), ValueKey(0));

// Stands in for the image renderer: draws its input into an RGBA texture of the input's size with the
// plain input transform, when asked for 8-bit RGBA output.
class PlainRenderer : public VideoEffect {
public:
    // The cast gives the null parent a type, so that the base constructor is chosen without
    // ambiguity. The counter is the resource's, so a test can read it after the renderer is gone.
    explicit PlainRenderer(std::shared_ptr<Resource> resource, int* calls)
        : VideoEffect(std::move(resource), static_cast<Effect*>(nullptr)), calls(calls) {}
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override {
        // Counted before the checks, so a refused call shows up in the count as well.
        ++*calls;
        auto render = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
        // A different kind of info gives null from the cast and is refused, as are a missing
        // output and anything but exactly one input.
        if (!render || render->outputMode != 1 || inputs.size() != 1 || !output) return false;
        GLPainter* painter = render->device->GetPainter();
        Texture2D* source = inputs.front()->GetTexture();
        // The output takes the input's size before it is bound as the target, so the drawing maps
        // one pixel to one pixel.
        ResizeTextureToSize(output->GetTexture(), source->GetSizePair(), 0);
        if (!painter->GetFrameBuffer()->Bind(output->GetTexture())) return false;
        painter->InputTransformPlain(source, nullptr, inputs.front()->GetColorParameter());
        painter->GetFrameBuffer()->Unbind(true);
        return true;
    }
    int* calls;
};

class PlainRendererResource : public VideoEffectResource {
public:
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override {
        // Whoever asks for the renderer has to pass a duration; without one there is no effect and
        // the conversion can't succeed.
        if (!duration) return nullptr;
        // shared_from_this needs a resource that is already held by a shared_ptr, so tests must
        // create this one with make_shared.
        return std::make_shared<PlainRenderer>(shared_from_this(), &calls);
    }
    int calls = 0;
};

class OpenCVBridge : public CurrentDeviceTest {
protected:
    OpenCVBridge() : CurrentDeviceTest("OpenCVBridge") {}
    void SetUp() override {
        // The base class sets up the device first, because the pool and the bridge both take it.
        CurrentDeviceTest::SetUp();
        pool = std::make_shared<TempFramePool>(device);
        bridge.Init(device);
    }
    void TearDown() override {
        // The pool works on the device, so it is let go before the base class tears the device
        // down.
        pool.reset();
        CurrentDeviceTest::TearDown();
    }
    static cv::Mat Pattern(int width, int height, int type) {
        cv::Mat mat(height, width, type);
        // Each byte follows from its index, cut to 8 bits: byte 1 is 31, byte 7 is 217 + 1 = 218,
        // byte 9 is 279 + 1 = 280, stored as 24. The i / 7 part keeps the pattern from repeating
        // after 256 bytes, so shifted or swapped rows show up. Flat indexing works because a newly
        // made Mat has no gaps between rows.
        for (size_t i = 0; i < mat.total() * mat.elemSize(); ++i)
            mat.data[i] = static_cast<uint8_t>(i * 31 + i / 7);
        return mat;
    }
    // The texture's bytes as GL reads them (rows bottom first), 4 bytes a pixel.
    cv::Mat GlRgba(Texture2D* texture) {
        int w = 0, h = 0;
        texture->GetSize(w, h);
        cv::Mat out(h, w, CV_8UC4);
        EXPECT_TRUE(fbo->BindClear(texture, false));
        // Rows are packed without padding, which matches the layout of the new Mat. The first
        // uploaded row comes back as row 0, so results compare with the source without a flip.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data);
        fbo->Unbind(true);
        return out;
    }
    // Makes a frame around a texture filled from a four-channel Mat; the texture takes its size
    // from the Mat.
    std::shared_ptr<VideoFrame> RgbaFrame(const cv::Mat& rgba) {
        auto frame = std::make_shared<VideoFrame>();
        frame->SetTexture(device->AcquireTexture(kNoSize, ""));
        frame->GetTexture()->Create(rgba.data, rgba.cols, rgba.rows, 1, ImagePixelFormat::RGBA);
        return frame;
    }

    OpenCVInstance bridge;
    std::shared_ptr<TempFramePool> pool;
};

TEST_F(OpenCVBridge, InitReportsOpenCLAndKeepsTheDefaultDevice) {
    EXPECT_EQ(OpenCVInstance::Instance(), OpenCVInstance::Instance());
    OpenCVInstance fresh;
    LogCapture log;
    EXPECT_TRUE(fresh.Init(device));
    EXPECT_TRUE(log.Contains("HaveOpenCL: False"));
    EXPECT_FALSE(fresh.HaveOpenCL());
    // A null device counts as success, and GetDevice goes on returning the device from the first
    // call.
    EXPECT_TRUE(fresh.Init(nullptr));
    EXPECT_EQ(fresh.GetDevice(), device);
    EXPECT_FALSE(device->GetPainter()->HasOpenCL());
}

TEST_F(OpenCVBridge, ImagesRoundTripThroughMatAndUMat) {
    const cv::Mat image = Pattern(640, 480, CV_8UC3);
    Texture2D* texture = pool->NewTexture(PairF(ValueKey(640), ValueKey(480)), ImagePixelFormat::RGBA);
    ASSERT_TRUE(bridge.CvtCvMatToTexture2D(pool, image, texture));
    // A three-channel image into a four-channel texture makes it RGB.
    EXPECT_EQ(texture->GetFormat(), ImagePixelFormat::RGB24);
    // Starts with the wrong channel count and a fill of 7, so a conversion that left the Mat alone
    // would fail the checks below.
    cv::Mat back(480, 640, CV_8UC4, cv::Scalar::all(7));
    ASSERT_TRUE(bridge.CvtTexture2DToCvMat(pool, texture, back));
    ASSERT_EQ(back.type(), CV_8UC3);  // remade with the texture's channel count
    // The infinity norm is the largest difference of any byte, so 0 means that the pictures are
    // identical.
    EXPECT_EQ(cv::norm(back, image, cv::NORM_INF), 0.0);

    cv::UMat umat;
    image.copyTo(umat);
    // Has no size beforehand; the conversion from the UMat gives it one.
    Texture2D* other = pool->NewTexture(kNoSize, ImagePixelFormat::RGBA);
    ASSERT_TRUE(bridge.CvtCvUMatToTexture2D(pool, umat, other));
    cv::UMat umatBack;
    ASSERT_TRUE(bridge.CvtTexture2DToCvUMat(pool, other, umatBack));
    EXPECT_EQ(cv::norm(umatBack.getMat(cv::ACCESS_READ), image, cv::NORM_INF), 0.0);
}

TEST_F(OpenCVBridge, UMatToFrameMakesOneOrDrawsOverAMatchingFrame) {
    cv::UMat umat;
    Pattern(6, 4, CV_8UC4).copyTo(umat);
    // A null frame asks the bridge to make one, here with the image's size of 6 x 4. A frame that
    // already exists is drawn over instead, as the second half shows.
    std::shared_ptr<VideoFrame> made;
    ASSERT_TRUE(bridge.CvtCvUMatToVideoFrame(pool, umat, made));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetWidth(), 6);
    EXPECT_EQ(made->GetHeight(), 4);
    EXPECT_EQ(cv::norm(GlRgba(made->GetTexture()), umat.getMat(cv::ACCESS_READ), cv::NORM_INF), 0.0);

    // 2 x 2 four colours over an 8 x 6 frame: drawn scaled into the frame's own texture.
    const cv::Mat quad = (cv::Mat_<cv::Vec4b>(2, 2) << cv::Vec4b(255, 0, 0, 255), cv::Vec4b(0, 255, 0, 255),
                          cv::Vec4b(0, 0, 255, 255), cv::Vec4b(255, 255, 255, 255));
    std::shared_ptr<VideoFrame> frame = RgbaFrame(cv::Mat(6, 8, CV_8UC4, cv::Scalar::all(0)));
    std::shared_ptr<VideoFrame> given = frame;
    Texture2D* texture = frame->GetTexture();
    cv::UMat small;
    quad.copyTo(small);
    ASSERT_TRUE(bridge.CvtCvUMatToVideoFrame(pool, small, frame));
    // Frame and texture pointers are unchanged, so holders of the old texture see the new picture.
    EXPECT_EQ(frame, given);
    EXPECT_EQ(frame->GetTexture(), texture);
    const cv::Mat drawn = GlRgba(texture);
    // The corners show pure source colours even with smooth scaling and clamped edges: the first
    // pixel's centre lies at 0.5 * 2 / 8 = 0.125 source pixels, before the first source centre at
    // 0.5, so nothing is blended in.
    EXPECT_EQ(drawn.at<cv::Vec4b>(0, 0), quad.at<cv::Vec4b>(0, 0));
    EXPECT_EQ(drawn.at<cv::Vec4b>(0, 7), quad.at<cv::Vec4b>(0, 1));
    EXPECT_EQ(drawn.at<cv::Vec4b>(5, 0), quad.at<cv::Vec4b>(1, 0));
    EXPECT_EQ(drawn.at<cv::Vec4b>(5, 7), quad.at<cv::Vec4b>(1, 1));
}

TEST_F(OpenCVBridge, AnOddWidthIsRaisedToEvenWithThePictureIntact) {
    // Colours change by row only, so the one-pixel stretch keeps every row's colour.
    cv::Mat rgba(4, 1001, CV_8UC4);
    // Row 3, for example, is (120, 110, 56, 255).
    for (int y = 0; y < 4; ++y) rgba.row(y).setTo(cv::Scalar(40 * y, 200 - 30 * y, 17 * y + 5, 255));
    std::shared_ptr<VideoFrame> frame = RgbaFrame(rgba);
    frame->SetAspectRatio(0.0);
    cv::UMat umat;
    ASSERT_TRUE(bridge.CvtVideoFrameToCvUMat(pool, frame, umat));
    const cv::Mat host = umat.getMat(cv::ACCESS_READ);
    // The width goes from 1001 to 1002 while the height, already even, stays 4.
    ASSERT_EQ(host.cols, 1002);
    ASSERT_EQ(host.rows, 4);
    for (int y = 0; y < 4; ++y) {
        // The expected row has the full 1002 pixels, so the added column has to carry the row's
        // colour too.
        cv::Mat want(1, 1002, CV_8UC4, cv::Scalar(40 * y, 200 - 30 * y, 17 * y + 5, 255));
        EXPECT_EQ(cv::norm(host.row(y), want, cv::NORM_INF), 0.0) << "row " << y;
    }

    // An even RGBA frame is read as it is.
    const cv::Mat even = Pattern(6, 4, CV_8UC4);
    cv::UMat same;
    // No renderer factory is set in this test, so this frame converts without one.
    ASSERT_TRUE(bridge.CvtVideoFrameToCvUMat(pool, RgbaFrame(even), same));
    EXPECT_EQ(cv::norm(same.getMat(cv::ACCESS_READ), even, cv::NORM_INF), 0.0);
}

TEST_F(OpenCVBridge, OtherFramesGoThroughTheRenderer) {
    AVFrame* av = av_frame_alloc();
    av->format = AV_PIX_FMT_YUV420P;
    av->width = 6;
    av->height = 4;
    // FFmpeg needs format, width and height set before it can allocate the planes; an alignment of
    // 0 lets it choose.
    ASSERT_EQ(av_frame_get_buffer(av, 0), 0);
    for (int p = 0; p < 3; ++p) {
        // In 4:2:0 the chroma planes have half the height, 2 rows for 4. Writing whole lines of
        // linesize bytes covers the padding as well.
        for (int y = 0; y < (p == 0 ? 4 : 2); ++y)
            std::memset(av->data[p] + y * av->linesize[p], p == 0 ? 126 : 128, av->linesize[p]);
    }
    auto frame = std::make_shared<VideoFrame>();
    frame->SetTexture(device->AcquireTexture(kNoSize, ""));
    frame->GetTexture()->UploadAVFrame(av);
    frame->GetTexture()->SetContentValid(true);
    // The texture has its picture by now, so the source frame can go before the conversions run.
    av_frame_free(&av);

    cv::UMat umat;
    {
        LogCapture log;
        // This frame isn't RGBA and no renderer factory is set yet, so the conversion fails and
        // logs at both the inner and the outer step.
        EXPECT_FALSE(bridge.CvtVideoFrameToCvUMat(pool, frame, umat));
        EXPECT_TRUE(log.Contains(
            "[OpenCVInstance][videoFrame2UMatMemory]FFmpegImageRendererResource convert error."));
        EXPECT_TRUE(
            log.Contains("[OpenCVInstance][CvtVideoFrameToCvUMat]videoFrame2UMatMemory() is return false!"));
    }
    auto renderer = std::make_shared<PlainRendererResource>();
    // The lambda holds a shared_ptr to the resource, and the test keeps its own to read the call
    // count afterwards.
    bridge.SetRendererFactory([renderer] { return renderer; });
    ASSERT_TRUE(bridge.CvtVideoFrameToCvUMat(pool, frame, umat));
    EXPECT_EQ(renderer->calls, 1);
    const cv::Mat host = umat.getMat(cv::ACCESS_READ);
    ASSERT_EQ(host.type(), CV_8UC4);
    ASSERT_EQ(host.size(), cv::Size(6, 4));
    // Luma 126 in limited range gives (126 - 16) * 255 / 219, about 128, and chroma 128 adds no
    // colour, so the picture is mid grey. The margin of 3 allows for rounding in the shader and
    // the texture.
    EXPECT_LE(cv::norm(host, cv::Mat(4, 6, CV_8UC4, cv::Scalar(128, 128, 128, 255)), cv::NORM_INF), 3.0);
}

TEST_F(OpenCVBridge, UnsupportedImagesAreRefused) {
    Texture2D* texture = pool->NewTexture(PairF(ValueKey(4), ValueKey(4)), ImagePixelFormat::RGBA);
    LogCapture log;
    // One and two channels, 16-bit and float values are refused; the 8-bit images with three or
    // four channels used above pass.
    for (int type : {CV_8UC1, CV_8UC2, CV_16UC3, CV_32FC4}) {
        SCOPED_TRACE(type);
        const cv::Mat mat(4, 4, type, cv::Scalar::all(1));
        EXPECT_FALSE(bridge.CvtCvMatToTexture2D(pool, mat, texture));
        cv::UMat umat;
        mat.copyTo(umat);
        EXPECT_FALSE(bridge.CvtCvUMatToTexture2D(pool, umat, texture));
        std::shared_ptr<VideoFrame> frame;
        EXPECT_FALSE(bridge.CvtCvUMatToVideoFrame(pool, umat, frame));
        // A refused conversion leaves the caller's null frame as it was.
        EXPECT_EQ(frame, nullptr);
    }
    // Type 0 is CV_8UC1, the first one in the loop.
    EXPECT_TRUE(log.Contains("[OpenCVInstance][mat2VideoFrameMemory]unsupported image, mat type: 0"));
    EXPECT_TRUE(
        log.Contains("[OpenCVInstance][CvtCvUMatToVideoFrame]mat2VideoFrameMemory() is return false!"));
    std::shared_ptr<VideoFrame> none;
    // An empty image is refused with a message of its own, apart from the one for unsupported
    // types.
    EXPECT_FALSE(bridge.CvtCvUMatToVideoFrame(pool, cv::UMat(), none));
    EXPECT_TRUE(log.Contains("[OpenCVInstance][mat2VideoFrameMemory]srcMat is empty, convert error."));
    // Half-float and YUV textures are no 8-bit RGB picture for the host-memory road.
    texture->Resize(4, 4, ImagePixelFormat::RGBA16F);
    cv::Mat out;
    EXPECT_FALSE(bridge.CvtTexture2DToCvMat(pool, texture, out));
}

}  // namespace
