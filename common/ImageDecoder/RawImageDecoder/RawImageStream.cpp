/*
 * Gets the picture that StillImageStream::Open turns into a preview.
 */
#include "common/ImageDecoder/RawImageDecoder/RawImageStream.h"

#include <opencv2/core.hpp>

#include "common/ImageDecoder/RawImageDecoder/RawDecoding.h"

RawImageStream::RawImageStream() : StillImageStream("OpenCVStream::Unserialize") {}

RawImageStream::~RawImageStream() = default;

std::shared_ptr<cv::Mat> RawImageStream::OpenPicture(const std::string& path) {
    // RawThumb reports width, height and mChannels through the pointers; the whole-picture
    // callback passes only the path.
    return OpenThumbnailOrWhole(
        path, [&] { return RawThumb(path, true, &width, &height, &mChannels); },
        [&] { return RawDecodeWithPath(path); });
}
