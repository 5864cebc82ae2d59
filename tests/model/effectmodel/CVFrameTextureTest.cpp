// Frames moving between memory images and textures, checked on real GL and read back with GL's own
// glReadPixels beside the frames' read-back.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/Texture2D.h"
#include "tests/gl/opengl/GLTestSupport.h"

namespace {

// The inherited device supplies the textures and the inherited fbo lets GlRead look at them
// without going through the frame classes, so upload and read-back are not checked only against
// each other.
class CVFrameTexture : public CurrentDeviceTest {
protected:
    CVFrameTexture() : CurrentDeviceTest("CVFrameTexture") {}

    // The same seed gives the same bytes in each run. The size is given width first here but rows
    // first to cv::Mat. Writing through data as one run is allowed because a newly allocated Mat
    // has no gaps between its rows.
    static std::shared_ptr<cv::Mat> RandomMat(int width, int height, int type, unsigned seed) {
        auto mat = std::make_shared<cv::Mat>(height, width, type);
        std::mt19937 random(seed);
        for (size_t i = 0; i < mat->total() * mat->elemSize(); ++i)
            mat->data[i] = static_cast<uint8_t>(random());
        return mat;
    }

    // The texture's pixels as GL reads them (rows from the bottom), converted by GL to `type`.
    std::vector<uint8_t> GlRead(Texture2D* texture, GLenum format, GLenum type, size_t bytes) {
        // The filler 0xCD makes bytes that GL did not write stand out from black pixels. The
        // caller must pass the full size, width * height * bytes per pixel, as GL does not know
        // the length of the vector.
        std::vector<uint8_t> out(bytes, 0xCD);
        int w = 0, h = 0;
        texture->GetSize(w, h);
        // glReadPixels reads from the bound framebuffer, so the texture has to be attached before
        // the call and may be detached only after it.
        EXPECT_TRUE(fbo->BindClear(texture, false));
        // GL's default alignment of four would pad the 21-byte rows to 24. Five rows would then
        // take 4 * 24 + 21 = 117 bytes and run past the 105-byte vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, format, type, out.data());
        fbo->Unbind(true);
        return out;
    }
};

TEST_F(CVFrameTexture, ByteImagesRoundTripExactly) {
    struct Case {
        int type;
        ImagePixelFormat format;
        GLenum glFormat;
    };
    // 7 x 5: rows of 21 and 28 bytes, not a multiple of four.
    for (const Case& c :
         {Case{CV_8UC4, ImagePixelFormat::RGBA, GL_RGBA}, Case{CV_8UC3, ImagePixelFormat::RGB24, GL_RGB}}) {
        SCOPED_TRACE(c.type);
        const std::shared_ptr<cv::Mat> mat = RandomMat(7, 5, c.type, 5);
        // The frame shares mat, so a change made in place would also show in mat. Only a separate
        // copy can prove that the upload left the image alone.
        const cv::Mat before = mat->clone();
        auto source = CVFrame::Create(mat);
        std::shared_ptr<VideoFrame> uploaded = VideoFrame::FromCVFrame(device, source);
        ASSERT_NE(uploaded, nullptr);
        Texture2D* texture = uploaded->GetTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(texture->GetContentValid());
        EXPECT_EQ(texture->GetFormat(), c.format);
        EXPECT_EQ(uploaded->GetWidth(), 7);
        EXPECT_EQ(uploaded->GetHeight(), 5);
        // The source keeps its image, unchanged.
        ASSERT_TRUE(source->HasMat());
        // An infinity norm of 0 means that the largest difference of any channel is 0, so the
        // pictures are equal byte for byte.
        EXPECT_EQ(cv::norm(*source->GetMat(), before, cv::NORM_INF), 0.0);

        // GL holds the bottom row first.
        const size_t rowBytes = 7 * mat->elemSize();
        const std::vector<uint8_t> gl = GlRead(texture, c.glFormat, GL_UNSIGNED_BYTE, rowBytes * 5);
        // GL row 0 is compared with image row 4, GL row 4 with image row 0.
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(std::memcmp(gl.data() + rowBytes * y, before.ptr(4 - y), rowBytes), 0)
                << "GL row " << y;

        // The frames' own read-back turns the rows round again, so this result is compared with
        // the copy row for row, without reversing.
        std::shared_ptr<CVFrame> back = CVFrame::FromVideoFrame(device, uploaded);
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(back->HasMat());
        EXPECT_EQ(back->GetMat()->type(), c.type);
        EXPECT_EQ(cv::norm(*back->GetMat(), before, cv::NORM_INF), 0.0);
        EXPECT_FALSE(back->HasTexture());
    }
}

TEST_F(CVFrameTexture, FloatRgbUploadsAsHalfFloatRgbaWithAlphaOne) {
    for (int type : {CV_32FC3, CV_16FC3, CV_32FC4}) {
        SCOPED_TRACE(type);
        // Multiples of 1/8 are exact in half floats.
        cv::Mat values(5, 7, CV_32FC4);
        // The largest values are 6/8, 4/8 and 10/16, so they differ by channel and position. Alpha
        // is 0.25 so that a kept alpha cannot be mistaken for the 1 filled in for pictures without
        // one.
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x)
                values.at<cv::Vec4f>(y, x) = {x / 8.0f, y / 8.0f, (x + y) / 16.0f, 0.25f};
        }
        auto mat = std::make_shared<cv::Mat>();
        if (type == CV_32FC4) {
            *mat = values;
        } else {
            // Alpha is dropped first and the depth changed second. convertTo keeps the channel
            // count, so three channels go in and CV_32FC3 or CV_16FC3 comes out.
            cv::Mat rgb;
            cv::cvtColor(values, rgb, cv::COLOR_RGBA2RGB);
            rgb.convertTo(*mat, type);
        }
        // The texture is asked for with size 0 x 0, so its size and format must come from
        // UploadMat.
        Texture2D* texture = device->AcquireTexture(PairF(ValueKey(0), ValueKey(0)), "");
        CVFrame::UploadMat(mat, texture);
        EXPECT_EQ(texture->GetFormat(), ImagePixelFormat::RGBA16F);
        EXPECT_TRUE(texture->GetContentValid());
        // GL widens the half floats to floats, which loses nothing, so the comparisons below can
        // be exact. The buffer is 7 * 5 pixels of 16 bytes, 560 in all.
        const std::vector<uint8_t> gl = GlRead(texture, GL_RGBA, GL_FLOAT, 7 * 5 * 4 * sizeof(float));
        const float alpha = type == CV_32FC4 ? 0.25f : 1.0f;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                float pixel[4];
                // The row is counted from the bottom: image pixel x 6, y 0 is GL pixel 4 * 7 + 6 =
                // 34, the last one. Copying the bytes avoids reading floats through a byte
                // pointer.
                std::memcpy(pixel, gl.data() + ((4 - y) * 7 + x) * sizeof(pixel), sizeof(pixel));
                const cv::Vec4f want = values.at<cv::Vec4f>(y, x);
                EXPECT_EQ(pixel[0], want[0]);
                EXPECT_EQ(pixel[1], want[1]);
                EXPECT_EQ(pixel[2], want[2]);
                EXPECT_EQ(pixel[3], alpha) << x << "," << y;
            }
        }
        // Read back as four half floats.
        VideoFrame frame;
        frame.SetTexture(texture);
        std::shared_ptr<CVFrame> back = CVFrame::FromVideoFrame(device, &frame);
        ASSERT_NE(back, nullptr);
        // Three-channel sources come back with four channels as well, because the texture is RGBA
        // and nothing records what was uploaded.
        ASSERT_EQ(back->GetMat()->type(), CV_16FC4);
        cv::Mat floats;
        back->GetMat()->convertTo(floats, CV_32FC4);
        // Column 6 of row 0 should be 0.75, 0, 0.375 and the alpha chosen above. Finding it in row
        // 0 also shows that the rows were turned back.
        EXPECT_EQ(floats.at<cv::Vec4f>(0, 6), cv::Vec4f(6 / 8.0f, 0.0f, 6 / 16.0f, alpha));
    }
}

TEST_F(CVFrameTexture, OtherImageTypesAreAFatalCheck) {
    Texture2D* texture = device->AcquireTexture(PairF(ValueKey(0), ValueKey(0)), "");
    // The logged number is OpenCV's type code, depth + 8 * (channels - 1). CV_16U is depth 2, so
    // CV_16UC3 is 2 + 16 = 18.
    for (const auto& [type, text] : {std::pair{CV_8UC1, "mat type: 0"}, std::pair{CV_16UC3, "mat type: 18"},
                                     std::pair{CV_8UC2, "mat type: 8"}}) {
        // A new capture for each type keeps a message of an earlier round from satisfying the
        // check.
        LogCapture log;
        // The picture needs pixels: an empty one returns quietly, as shown below, before its type
        // could matter.
        EXPECT_THROW(CVFrame::UploadMat(std::make_shared<cv::Mat>(3, 3, type, cv::Scalar::all(1)), texture),
                     std::runtime_error);
        EXPECT_TRUE(log.Contains(std::string("CVFrame uploaded a invalid image, ") + text)) << text;
    }
    // A refused upload must not mark the texture as filled, or a later read-back would take its
    // content for a picture.
    EXPECT_FALSE(texture->GetContentValid());
    // Nothing to do without an image or a texture.
    CVFrame::UploadMat(nullptr, texture);
    CVFrame::UploadMat(std::make_shared<cv::Mat>(), texture);
    CVFrame::UploadMat(RandomMat(2, 2, CV_8UC3, 1), nullptr);
    EXPECT_FALSE(texture->GetContentValid());
    // No frame has taken this texture over, so the test gives it back itself.
    texture->Release();
}

TEST_F(CVFrameTexture, NoPictureGivesAnEmptyResult) {
    EXPECT_EQ(VideoFrame::FromCVFrame(device, CVFrame::Create()), nullptr);
    EXPECT_EQ(VideoFrame::FromCVFrame(nullptr, CVFrame::Create(RandomMat(2, 2, CV_8UC3, 1))), nullptr);

    VideoFrame frame;
    EXPECT_EQ(CVFrame::FromVideoFrame(device, &frame), nullptr);  // no texture
    // The same texture serves the remaining cases, with one condition missing at a time: first
    // valid content, then the device. The last call has everything and succeeds, which shows that
    // the nulls before it came from the missing condition.
    frame.SetTexture(device->AcquireTexture(PairF(ValueKey(4), ValueKey(4)), ""));
    frame.GetTexture()->Resize(4, 4, ImagePixelFormat::RGBA);
    frame.GetTexture()->SetContentValid(false);
    EXPECT_EQ(CVFrame::FromVideoFrame(device, &frame), nullptr);  // no content
    frame.GetTexture()->SetContentValid(true);
    EXPECT_EQ(CVFrame::FromVideoFrame(nullptr, &frame), nullptr);  // no device
    EXPECT_NE(CVFrame::FromVideoFrame(device, &frame), nullptr);
}

}  // namespace
