// Pictures only the media decoder reads, decoded for per-image processing: through the resource's
// own MediaDecoder, the image renderer and the read-back, on Mesa.

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/pipeline/player/ImageAIProcessor.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"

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

// A JPEG named ".jfif" is read by FFmpeg. Its EXIF orientations 2, 4, 5 and 7 mirror the picture;
// they came out as plain turns, so the picture showed mirrored where the same bytes named ".jpg"
// were right. Every orientation is compared with PIL's exif_transpose of the same file.
TEST_F(MediaImageDecode, EveryExifOrientationOfAJfifStandsAsPilTurnsIt) {
    const testsupport::TempFolder folder;
    // Four flat quadrants of a 64 x 48 picture, so that any mirror or turn moves a colour; PIL writes
    // the JPEG with its orientation and the upright reference next to it.
    const std::string script =
        "import sys\n"
        "from PIL import Image, ImageOps\n"
        "folder = sys.argv[1]\n"
        "picture = Image.new('RGB', (64, 48))\n"
        "for box, colour in (((0, 0, 32, 24), (220, 30, 30)), ((32, 0, 64, 24), (30, 200, 40)),\n"
        "                    ((0, 24, 32, 48), (40, 50, 210)), ((32, 24, 64, 48), (230, 220, 60))):\n"
        "    picture.paste(colour, box)\n"
        "for orientation in range(1, 9):\n"
        "    exif = Image.Exif()\n"
        "    exif[0x0112] = orientation\n"
        "    name = '%s/o%d.jfif' % (folder, orientation)\n"
        "    picture.save(name, 'JPEG', quality=95, subsampling=0, exif=exif.tobytes())\n"
        "    ImageOps.exif_transpose(Image.open(name)).convert('RGB').save('%s/o%d.png' % (folder, "
        "orientation))\n";
    const std::string scriptPath = folder / "make.py";
    {
        std::FILE* file = std::fopen(scriptPath.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(script.c_str(), file);
        std::fclose(file);
    }
    ASSERT_EQ(std::system(("/usr/bin/python3 " + scriptPath + " " + folder.path).c_str()), 0);

    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const std::string name = folder / ("o" + std::to_string(orientation));
        auto resource = std::make_shared<FFmpegResource>();
        ASSERT_TRUE(resource->Load(name + ".jfif"));
        auto stream = std::dynamic_pointer_cast<FFmpegVideoStream>(resource->GetVideoStream());
        ASSERT_NE(stream, nullptr);
        const bool mirrored = orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7;
        EXPECT_EQ(stream->mirror, mirrored);

        const cv::Mat reference = cv::imread(name + ".png", cv::IMREAD_COLOR);  // B, G, R
        ASSERT_FALSE(reference.empty());
        auto host = std::dynamic_pointer_cast<CVFrame>(ImageAIProcessor::DecodeResource(device, resource));
        ASSERT_NE(host, nullptr);
        std::shared_ptr<cv::Mat> mat = host->GetMat();
        ASSERT_NE(mat, nullptr);
        ASSERT_EQ(mat->cols, reference.cols);
        ASSERT_EQ(mat->rows, reference.rows);
        // The centre of each quadrant of the upright picture (host pictures are R, G, B).
        for (const cv::Point at : {cv::Point(reference.cols / 4, reference.rows / 4),
                                   cv::Point(3 * reference.cols / 4, reference.rows / 4),
                                   cv::Point(reference.cols / 4, 3 * reference.rows / 4),
                                   cv::Point(3 * reference.cols / 4, 3 * reference.rows / 4)}) {
            const cv::Vec3b got = mat->at<cv::Vec3b>(at);
            const cv::Vec3b want = reference.at<cv::Vec3b>(at);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[2 - c], 8) << at;
        }

        // The preview carries the turn as its rotation and the mirror in its pixels: turned back by
        // its rotation it is the upright picture too.
        std::shared_ptr<HostImage> preview = resource->GetHostImage();
        ASSERT_NE(preview, nullptr);
        int format = -1;
        uint8_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        int stride = 0;
        ASSERT_TRUE(preview->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr));
        ASSERT_NE(pixels, nullptr);
        cv::Mat shown(height, width, CV_8UC4, pixels, static_cast<size_t>(stride));
        cv::Mat upright = shown.clone();
        switch (((stream->rotate % 360) + 360) % 360) {
            case 90:
                cv::rotate(shown, upright, cv::ROTATE_90_CLOCKWISE);
                break;
            case 180:
                cv::rotate(shown, upright, cv::ROTATE_180);
                break;
            case 270:
                cv::rotate(shown, upright, cv::ROTATE_90_COUNTERCLOCKWISE);
                break;
            default:
                break;
        }
        ASSERT_EQ(upright.cols, reference.cols);
        ASSERT_EQ(upright.rows, reference.rows);
        for (const cv::Point at : {cv::Point(reference.cols / 4, reference.rows / 4),
                                   cv::Point(3 * reference.cols / 4, 3 * reference.rows / 4)}) {
            const cv::Vec4b got = upright.at<cv::Vec4b>(at);  // R, G, B, A
            const cv::Vec3b want = reference.at<cv::Vec3b>(at);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[2 - c], 8) << "preview " << at;
        }
    }
}
