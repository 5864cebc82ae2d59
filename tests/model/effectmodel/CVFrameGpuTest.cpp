// Frames moving between the GPU and host memory: download, sync, debug images of texture frames
// and YUV textures read back as RGBA pictures, on real GL.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavutil/frame.h>
}

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/gl/opengl/Texture2D.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The base class supplies the GL device that these tests pass to each transfer. The helpers below
// build a known picture and move it into a texture.
class CVFrameGpu : public CurrentDeviceTest {
protected:
    CVFrameGpu() : CurrentDeviceTest("CVFrameGpu") {}

    static std::shared_ptr<cv::Mat> Pattern(int width, int height, int type) {
        auto mat = std::make_shared<cv::Mat>(height, width, type);
        // A newly allocated Mat has no gaps between its rows, so one running index reaches every
        // byte. The cast keeps the low 8 bits, so byte 20 holds 260 - 256 = 4. Neighbouring bytes
        // differ, which makes shifted rows or swapped channels visible.
        for (size_t i = 0; i < mat->total() * mat->elemSize(); ++i)
            mat->data[i] = static_cast<uint8_t>(i * 13);
        return mat;
    }
    // A texture frame holding the image.
    std::shared_ptr<CVFrame> OnGpu(const std::shared_ptr<cv::Mat>& mat) {
        // The frame gets a clone, so the caller's image shares no memory with it and stays valid
        // for comparison after the frame has given up its own.
        auto frame = CVFrame::Create(std::make_shared<cv::Mat>(mat->clone()));
        frame->SyncTexture(device);
        return frame;
    }
};

// A frame holds its picture on one side at a time: syncing replaces the image with a texture, and
// downloading replaces the texture with an image.
TEST_F(CVFrameGpu, SyncAndDownloadMoveThePictureBetweenSides) {
    for (int type : {CV_8UC3, CV_8UC4}) {
        SCOPED_TRACE(type);
        // Seven RGB pixels make a row of 21 bytes, not a multiple of 4. A transfer using GL's
        // default row alignment of 4 would misplace the rows.
        const std::shared_ptr<cv::Mat> mat = Pattern(7, 5, type);
        std::shared_ptr<CVFrame> frame = OnGpu(mat);
        EXPECT_FALSE(frame->HasMat());
        ASSERT_TRUE(frame->HasTexture());
        EXPECT_TRUE(frame->GetTexture()->GetContentValid());
        EXPECT_EQ(frame->GetWidth(), 7);
        frame->WaitTexture();

        ASSERT_TRUE(frame->DownloadToMat(device));
        EXPECT_FALSE(frame->HasTexture());
        ASSERT_TRUE(frame->HasMat());
        EXPECT_EQ(frame->GetMat()->type(), type);
        // NORM_INF is the largest difference of any byte, so 0 means an exact copy.
        EXPECT_EQ(cv::norm(*frame->GetMat(), *mat, cv::NORM_INF), 0.0);
        // Already in memory: nothing to read, still true.
        EXPECT_TRUE(frame->DownloadToMat(device));
    }
    // A frame with neither image nor texture has nothing to download and reports false.
    EXPECT_FALSE(CVFrame::Create()->DownloadToMat(device));
}

TEST_F(CVFrameGpu, SyncOfARefusedImageIsAFatalCheckAndKeepsTheImage) {
    auto frame = CVFrame::Create(std::make_shared<cv::Mat>(3, 3, CV_8UC1, cv::Scalar(9)));
    // The capture has to exist before the call to see what it logs. The type in the message is 0
    // because that is the value of CV_8UC1.
    LogCapture log;
    EXPECT_THROW(frame->SyncTexture(device), std::runtime_error);
    EXPECT_TRUE(log.Contains("CVFrame uploaded a invalid image, mat type: 0"));
    // The image is let go only after a successful upload, so the picture is not lost when the
    // upload is refused.
    EXPECT_TRUE(frame->HasMat());
    EXPECT_FALSE(frame->HasTexture());
}

TEST_F(CVFrameGpu, AFailedReadBackKeepsTheTexture) {
    std::shared_ptr<CVFrame> frame = OnGpu(Pattern(4, 4, CV_8UC4));
    // Kept to check identity: after a failed read the frame must still hold this very texture, not
    // a new one.
    Texture2D* texture = frame->GetTexture();
    // Without a device nothing can be read: the texture stays the frame's picture.
    EXPECT_FALSE(frame->DownloadToMat(nullptr));
    EXPECT_EQ(frame->GetTexture(), texture);
    // A texture of no size cannot be bound for reading.
    texture->Resize(0, 0, ImagePixelFormat::RGBA);
    // Marked valid again after the resize, so that the missing size and not the flag is what makes
    // the read fail.
    texture->SetContentValid(true);
    EXPECT_FALSE(frame->DownloadToMat(device));
    EXPECT_EQ(frame->GetTexture(), texture);
    EXPECT_FALSE(frame->HasMat());
}

TEST_F(CVFrameGpu, SaveImageOfATextureFrameWritesANumberedPng) {
    const testsupport::TempFolder folder;  // of this process: other runs share the temporary folder
    const fs::path home = folder / "home";
    fs::create_directories(home);
    const char* oldHome = std::getenv("HOME");
    // The value is copied because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::string saved = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    const std::shared_ptr<cv::Mat> mat = Pattern(6, 4, CV_8UC3);
    std::shared_ptr<CVFrame> frame = OnGpu(mat);
    const bool written = frame->SaveImage(device, "", "");
    // HOME is put back before the first assertion that can leave the test, so a failed save does
    // not pass the temporary folder on to later tests.
    if (oldHome) setenv("HOME", saved.c_str(), 1);
    ASSERT_TRUE(written);
    fs::path file;
    // The name is chosen during the save, so the file is found by its extension anywhere below the
    // temporary home.
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        if (entry.path().extension() == ".png") file = entry.path();
    }
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.parent_path().filename(), "NuvrelTest");
    const std::string stem = file.stem().string();
    EXPECT_TRUE(!stem.empty() && std::all_of(stem.begin(), stem.end(), ::isdigit)) << stem;
    cv::Mat read = cv::imread(file.string(), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(read.empty());
    cv::Mat rgb;
    // OpenCV reads files as BGR while the frame's picture is RGB, so the channels are swapped
    // first. PNG is lossless, hence the exact match.
    cv::cvtColor(read, rgb, cv::COLOR_BGR2RGB);
    EXPECT_EQ(cv::norm(rgb, *mat, cv::NORM_INF), 0.0);
    EXPECT_FALSE(VideoFrame().SaveImage(device, "", ""));
}

// Covers a planar 8-bit layout with halved chroma and a packed 16-bit layout with alpha. Both must
// come back as the same grey.
TEST_F(CVFrameGpu, YuvTexturesComeBackAsRgbaPictures) {
    for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_AYUV64LE}) {
        SCOPED_TRACE(format);
        AVFrame* av = av_frame_alloc();
        av->format = format;
        av->width = 6;
        av->height = 4;
        // FFmpeg sizes the buffers from format, width and height, so these must be set before this
        // call.
        ASSERT_EQ(av_frame_get_buffer(av, 0), 0);
        // A mid grey: Y 126 (limited range), neutral chroma, opaque.
        if (format == AV_PIX_FMT_YUV420P) {
            for (int p = 0; p < 3; ++p) {
                // Chroma planes have half the height in 4:2:0, so 4 rows of luma go with 2 rows in
                // each of the others.
                const int h = p == 0 ? 4 : 2;
                for (int y = 0; y < h; ++y)
                    memset(av->data[p] + y * av->linesize[p], p == 0 ? 126 : 128, av->linesize[p]);
            }
        } else {
            for (int y = 0; y < 4; ++y) {
                // linesize counts bytes and may include padding, so the step to the next row is
                // made on the byte pointer before the cast.
                auto* row = reinterpret_cast<uint16_t*>(av->data[0] + y * av->linesize[0]);
                for (int x = 0; x < 6; ++x) {
                    row[x * 4 + 0] = 65535;
                    // Multiplying by 257 spreads an 8-bit level over 16 bits: 255 * 257 is 65535,
                    // the opaque alpha above.
                    row[x * 4 + 1] = 126 * 257;
                    row[x * 4 + 2] = 128 * 257;
                    row[x * 4 + 3] = 128 * 257;
                }
            }
        }
        VideoFrame frame;
        frame.SetTexture(device->AcquireTexture(PairF(ValueKey(6), ValueKey(4)), ""));
        frame.GetTexture()->UploadAVFrame(av);
        frame.GetTexture()->SetContentValid(true);
        // The source is freed before the read back, so the picture below has to come from the
        // texture.
        av_frame_free(&av);
        ASSERT_TRUE(frame.GetTexture()->IsYuv());
        std::shared_ptr<CVFrame> back = CVFrame::FromVideoFrame(device, &frame);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->GetMat()->type(), CV_8UC4);
        ASSERT_EQ(back->GetMat()->size(), cv::Size(6, 4));
        // Limited range maps Y 126 to (126 - 16) * 255 / 219, about 128. The tolerance of 3 leaves
        // room for rounding in the conversion.
        const cv::Mat want(4, 6, CV_8UC4, cv::Scalar(128, 128, 128, 255));
        EXPECT_LE(cv::norm(*back->GetMat(), want, cv::NORM_INF), 3.0);
    }
}

}  // namespace
