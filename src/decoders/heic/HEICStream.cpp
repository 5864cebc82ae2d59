/*
 * Gives the shared opening routine two ways to get a picture: the thumbnail call, which also fills
 * the stream's size and channels, and the full decode.
 */
#include "src/decoders/heic/HEICStream.h"

#include <opencv2/core.hpp>

#include "src/decoders/heic/HEICDecoding.h"

HEICStream::HEICStream() : StillImageStream("HEICStream::Unserialize") {}

HEICStream::~HEICStream() = default;

std::shared_ptr<cv::Mat> HEICStream::OpenPicture(const std::string& path) {
    return OpenThumbnailOrWhole(
        path, [&] { return HEICThumb(path, &width, &height, &mChannels); },
        [&] { return HEICDecodeWithPath(path); });
}
