// Pictures only the media decoder reads, decoded for per-image processing: through the resource's
// own MediaDecoder, the image renderer and the read-back, on Mesa.

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "Decoder/CVFrame.h"
#include "Decoder/FFmpegDecoder/FFmpegResource.h"
#include "player/ImageAIProcessor.h"
#include "tests/pluginbase/OpenGL/GLTestSupport.h"
#include "tests/utils/FileTestSupport.h"

namespace {

class MediaImageDecode : public CurrentDeviceTest {
protected:
    MediaImageDecode() : CurrentDeviceTest("MediaImageDecode") {}
};

}  // namespace

TEST_F(MediaImageDecode, APictureReadByFFmpegComesBackWithItsPixels) {
    // B, G, R as OpenCV writes them: the file holds R 200, G 30, B 90.
    const testsupport::TempFolder folder;  // of this process: other runs share the temporary folder
    const std::string path = folder / "media_image_solid.png";
    cv::Mat picture(30, 40, CV_8UC3, cv::Scalar(90, 30, 200));
    ASSERT_TRUE(cv::imwrite(path, picture));
    auto resource = std::make_shared<FFmpegResource>();
    ASSERT_TRUE(resource->Load(path));

    std::shared_ptr<VideoFrame> frame = ImageAIProcessor::DecodeResource(device, resource);
    auto host = std::dynamic_pointer_cast<CVFrame>(frame);
    ASSERT_NE(host, nullptr);
    std::shared_ptr<cv::Mat> mat = host->GetMat();
    ASSERT_NE(mat, nullptr);
    ASSERT_EQ(mat->cols, 40);
    ASSERT_EQ(mat->rows, 30);
    ASSERT_EQ(mat->channels(), 3);
    const cv::Vec3b centre = mat->at<cv::Vec3b>(15, 20);
    const cv::Vec3b corner = mat->at<cv::Vec3b>(0, 0);
    for (const cv::Vec3b& pixel : {centre, corner}) {
        // The pipeline's host pictures are R, G, B.
        EXPECT_NEAR(pixel[0], 200, 3);
        EXPECT_NEAR(pixel[1], 30, 3);
        EXPECT_NEAR(pixel[2], 90, 3);
    }
    EXPECT_EQ(ImageAIProcessor::DecodeMediaImage(device, nullptr), nullptr);
}
