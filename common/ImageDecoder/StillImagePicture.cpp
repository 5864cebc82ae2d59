#include "common/ImageDecoder/StillImagePicture.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "Decoder/HostImage.h"
#include "common/ImageDecoder/StillImageStream.h"
#include "utils/FileOperations.h"
#include "utils/Geometry.h"
#include "utils/Logging.h"
#include "utils/PairF.h"

std::vector<uint8_t> ReadStillImageFile(const std::string& path) {
    FileOperations::File file(path, "rb");
    file.OpenStored();
    const uint64_t size = file.Size();
    // Read straight into the buffer the decoders take: pictures can be hundreds of megabytes.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t count = bytes.size();
    if (count > 0 && (file.ReadBuffer(bytes.data(), 1, count) != bytes.size())) {
        throw FileOperations::FileException(path, "Failed to read file", BV_ORIGIN("ReadStillImageFile"));
    }
    file.Close();
    return bytes;
}

std::shared_ptr<HostImage> MakePreviewImage(cv::Mat& picture, bool alwaysFit, int rotation) {
    if (picture.empty() || picture.depth() != CV_8U) return {};
    const int channels = picture.channels();
    if (channels != 1 && channels != 3 && channels != 4) return {};

    if (alwaysFit || picture.cols > kPreviewWidth || picture.rows > kPreviewHeight) {
        PairF size(ValueKey(picture.cols), ValueKey(picture.rows));
        ScaleToFit(size, PairF(ValueKey(kPreviewWidth), ValueKey(kPreviewHeight)));
        // A very thin picture would otherwise get a side of 0 pixels, which cannot be resized to.
        const int width = std::max(1, size.x.ToInt());
        const int height = std::max(1, size.y.ToInt());
        if (width != picture.cols || height != picture.rows) {
            cv::resize(picture, picture, cv::Size(width, height), 0.0, 0.0, cv::INTER_LINEAR);
        }
    }
    // Appending an opaque alpha keeps the channel order (R, G, B becomes R, G, B, A).
    if (channels == 3) cv::cvtColor(picture, picture, cv::COLOR_BGR2BGRA);
    if (channels == 1) cv::cvtColor(picture, picture, cv::COLOR_GRAY2BGRA);
    if (!picture.isContinuous()) picture = picture.clone();

    const int stride = picture.cols * 4;
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(picture.rows);
    auto* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (pixels == nullptr) return {};
    std::memcpy(pixels, picture.data, bytes);
    std::shared_ptr<HostImage> image = HostImage::Create(nullptr, std::string());
    image->SetPixels(1, pixels, picture.cols, picture.rows, stride, rotation);
    return image;
}

void PrepareDecodedPicture(std::shared_ptr<cv::Mat>& picture, const std::string& path) {
    if (!picture->isContinuous()) {
        LOG_INFO("Decode Image, Found it is not continuous, %s", path.c_str());
        picture = std::make_shared<cv::Mat>(picture->clone());
    }
    LOG_INFO("Decode Image Success, Width: %d, Height: %d, Channels: %d, Type: %d, Depth: %d", picture->cols,
             picture->rows, picture->channels(), picture->type(), picture->depth());
}

void RotatePicture(cv::Mat& picture, int degrees) {
    switch (degrees) {
        case 90:
            cv::rotate(picture, picture, cv::ROTATE_90_CLOCKWISE);
            break;
        case 180:
            cv::rotate(picture, picture, cv::ROTATE_180);
            break;
        case 270:
            cv::rotate(picture, picture, cv::ROTATE_90_COUNTERCLOCKWISE);
            break;
        default:
            break;
    }
}

void CorrectStreamFromPicture(StillImageStream& stream, const cv::Mat& picture) {
    if (stream.width != picture.cols || stream.height != picture.rows ||
        stream.Channels() != picture.channels()) {
        stream.width = picture.cols;
        stream.height = picture.rows;
        stream.mChannels = picture.channels();
    }
}
