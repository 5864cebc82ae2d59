/*
 * Decodes the file to R, G, B (A) pixels, then opens it again by path for its EXIF data. The
 * pixels are returned unturned, and the orientation is only recorded in rotate.
 */
#include "common/ImageDecoder/OpenCVDecoder/OpenCVStream.h"

#include <opencv2/core.hpp>

#include "ImageOutput/ExifMetaData.h"
#include "common/ImageDecoder/OpenCVDecoder/OpenCVDecoding.h"
#include "utils/Logging.h"

OpenCVStream::OpenCVStream() : StillImageStream("OpenCVStream::Unserialize") {}

OpenCVStream::~OpenCVStream() = default;

std::shared_ptr<cv::Mat> OpenCVStream::OpenPicture(const std::string& path) {
    std::shared_ptr<cv::Mat> picture = OpenCVDecodeWithPath(path);
    if (!picture) return {};
    LOG_INFO("Decode Image Success, Width: %d, Height: %d, Channels: %d, Type: %d, Depth: %d", picture->cols,
             picture->rows, picture->channels(), picture->type(), picture->depth());
    width = picture->cols;
    height = picture->rows;
    mChannels = picture->channels();

    // The decoded matrix carries no metadata, so this needs the path; an undecodable file returned
    // earlier and leaves rotate untouched.
    const ExifMetaData exif(path);
    LOG_INFO("Exif Info: ");
    for (const ExifEntry& entry : exif.getExifData()) {
        LOG_INFO("key: %s, value: %s", entry.key.c_str(), entry.value.c_str());
    }
    LOG_INFO("Exif Info End");
    rotate = exif.getOrientation();
    return picture;
}
