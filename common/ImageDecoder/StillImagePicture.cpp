/*
 * Reads picture files into memory and adjusts decoded matrices in free functions that keep no
 * state between calls.
 */
#include "common/ImageDecoder/StillImagePicture.h"

#include <cerrno>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "utils/FileOperations.h"
#include "utils/Logging.h"

std::vector<uint8_t> ReadStillImageFile(const std::string& path) {
    FileOperations::File file(path, "rb");
    file.OpenStored();
    const uint64_t size = file.Size();
    // Read straight into the buffer the decoders take: pictures can be hundreds of megabytes.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t count = bytes.size();
    // An empty file skips the read. A count short of the full size throws, so a caller does not
    // get a partly filled buffer.
    if (count > 0 && (file.ReadBuffer(bytes.data(), 1, count) != bytes.size())) {
        throw FileOperations::FileException(path, "Failed to read file", BV_ORIGIN("ReadStillImageFile"));
    }
    file.Close();
    return bytes;
}

// The picture must not be null: it is dereferenced at once.
void PrepareDecodedPicture(std::shared_ptr<cv::Mat>& picture, const std::string& path) {
    if (!picture->isContinuous()) {
        LOG_INFO("Decode Image, Found it is not continuous, %s", path.c_str());
        // clone() packs the rows without gaps. Only the caller's pointer moves to the copy; other
        // holders keep the old matrix.
        picture = std::make_shared<cv::Mat>(picture->clone());
    }
    LOG_INFO("Decode Image Success, Width: %d, Height: %d, Channels: %d, Type: %d, Depth: %d", picture->cols,
             picture->rows, picture->channels(), picture->type(), picture->depth());
}

void RotatePicture(cv::Mat& picture, int degrees) {
    switch (degrees) {
        case 90:
            // A quarter turn swaps the sides: 400 columns by 300 rows become 300 by 400.
            cv::rotate(picture, picture, cv::ROTATE_90_CLOCKWISE);
            break;
        case 180:
            cv::rotate(picture, picture, cv::ROTATE_180);
            break;
        // 270 degrees clockwise is the same as 90 counterclockwise.
        case 270:
            cv::rotate(picture, picture, cv::ROTATE_90_COUNTERCLOCKWISE);
            break;
        default:
            break;
    }
}
