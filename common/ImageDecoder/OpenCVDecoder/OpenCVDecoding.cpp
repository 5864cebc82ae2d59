#include "common/ImageDecoder/OpenCVDecoder/OpenCVDecoding.h"

#include <climits>
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/ImageDecoder/StillImagePicture.h"
#include "utils/FileOperations.h"
#include "utils/Logging.h"

namespace {

// Grey with alpha as R, G, B, A: the grey value in all three colour channels, the alpha kept.
void GreyAlphaToRgba(cv::Mat& picture) {
    cv::Mat rgba(picture.rows, picture.cols, CV_MAKETYPE(picture.depth(), 4));
    const int fromTo[] = {0, 0, 0, 1, 0, 2, 1, 3};
    cv::mixChannels(&picture, 1, &rgba, 1, fromTo, 4);
    picture = rgba;
}

bool StartsWith(const std::vector<uint8_t>& bytes, size_t offset, const char* text, size_t length) {
    return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, text, length) == 0;
}

// Whether the bytes start like a format OpenCV decodes from memory: JPEG, PNG, TIFF, BMP, WebP,
// JPEG 2000 and Netpbm. OpenCV would hand any other content it recognises (OpenEXR, Radiance HDR,
// ...) to a decoder that first copies the bytes into a temporary file; such files are not pictures
// of this decoder whatever their name says.
bool IsMemoryDecodableImage(const std::vector<uint8_t>& bytes) {
    if (StartsWith(bytes, 0, "\xFF\xD8\xFF", 3)) return true;                               // JPEG
    if (StartsWith(bytes, 0, "\x89PNG\r\n\x1A\n", 8)) return true;                          // PNG
    if (StartsWith(bytes, 0, "II*\0", 4) || StartsWith(bytes, 0, "MM\0*", 4)) return true;  // TIFF
    if (StartsWith(bytes, 0, "II+\0", 4) || StartsWith(bytes, 0, "MM\0+", 4)) return true;  // BigTIFF
    if (StartsWith(bytes, 0, "BM", 2)) return true;                                         // BMP
    if (StartsWith(bytes, 0, "RIFF", 4) && StartsWith(bytes, 8, "WEBP", 4)) return true;    // WebP
    if (StartsWith(bytes, 0, "\0\0\0\x0CjP  \r\n\x87\n", 12)) return true;                  // JPEG 2000 file
    if (StartsWith(bytes, 0, "\xFF\x4F\xFF\x51", 4)) return true;  // JPEG 2000 codestream
    if (bytes.size() >= 2 && bytes[0] == 'P' &&
        ((bytes[1] >= '1' && bytes[1] <= '7') || bytes[1] == 'F' || bytes[1] == 'f')) {
        return true;  // Netpbm
    }
    return false;
}

}  // namespace

std::shared_ptr<cv::Mat> OpenCVDecodeWithPath(const std::string& path) {
    if (path.empty()) {
        LOG_ERROR("OpenCV Decode Failed: None filepath.");
        return {};
    }
    return OpenCVDecodeBuffer(ReadStillImageFile(path), path);
}

std::shared_ptr<cv::Mat> OpenCVDecodeBuffer(const std::vector<uint8_t>& buffer, const std::string& path) {
    auto picture = std::make_shared<cv::Mat>();
    try {
        // OpenCV refuses an empty buffer with an exception; that is simply no picture.
        if (IsMemoryDecodableImage(buffer) && buffer.size() <= static_cast<size_t>(INT_MAX)) {
            const cv::Mat bytes(1, static_cast<int>(buffer.size()), CV_8UC1,
                                const_cast<uint8_t*>(buffer.data()));
            *picture = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
        }
    } catch (const cv::Exception& e) {
        LOG_WARN("OpenCV Decode exception: %s", e.what());
        picture->release();
    }
    if (picture->empty()) {
        if (FileOperations::Exists(path)) {
            LOG_ERROR("OpenCV Decode failed, %s", path.c_str());
        } else {
            LOG_ERROR("OpenCV Decode Failed: Found None File, %s", path.c_str());
        }
        return {};
    }
    try {
        // Samples wider than 8 bits are brought down first: the channel conversions below do not
        // take every depth.
        if (picture->depth() != CV_8U) {
            LOG_WARN("Decode Image(%s) Not Support Depth: %d", path.c_str(), picture->depth());
            picture = OpenCVTo8Bit(picture);
        }
        switch (picture->channels()) {
            case 1:
                cv::cvtColor(*picture, *picture, cv::COLOR_GRAY2BGR);
                break;
            case 2:
                GreyAlphaToRgba(*picture);
                break;
            case 3:
                cv::cvtColor(*picture, *picture, cv::COLOR_BGR2RGB);
                break;
            case 4:
                cv::cvtColor(*picture, *picture, cv::COLOR_BGRA2RGBA);
                break;
            default:
                LOG_ERROR("OpenCV Decode failed, %s: %d channels", path.c_str(), picture->channels());
                return {};
        }
    } catch (const cv::Exception& e) {
        LOG_ERROR("OpenCV Decode failed, %s: %s", path.c_str(), e.what());
        return {};
    }
    return picture;
}

std::shared_ptr<cv::Mat> OpenCVTo8Bit(std::shared_ptr<cv::Mat> picture) {
    if (!picture || picture->empty()) return picture;
    double scale = 1.0;
    switch (picture->depth()) {
        case CV_8U:
            return picture;
        case CV_8S:
            break;
        case CV_16U:
        case CV_16S:
            scale = 255.0 / 65535.0;
            break;
        case CV_32S:
            scale = 255.0 / 2147483648.0;
            break;
        case CV_16F: {
            // Half floats cannot be scaled directly; as single floats they can.
            cv::Mat single;
            picture->convertTo(single, CV_32F);
            *picture = single;
            scale = 255.0;
            break;
        }
        default:  // 32- and 64-bit float, taken as 0 to 1
            scale = 255.0;
            break;
    }
    cv::Mat converted;
    picture->convertTo(converted, CV_8U, scale, 0.0);
    *picture = converted;
    return picture;
}
