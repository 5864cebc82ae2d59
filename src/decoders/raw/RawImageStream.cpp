#include "src/decoders/raw/RawImageStream.h"

#include <opencv2/core.hpp>

#include "src/decoders/raw/RawDecoding.h"

RawImageStream::RawImageStream() : StillImageStream("OpenCVStream::Unserialize") {}

RawImageStream::~RawImageStream() = default;

std::shared_ptr<cv::Mat> RawImageStream::OpenPicture(const std::string& path) {
    std::string undevelopable;
    std::shared_ptr<cv::Mat> picture = OpenThumbnailOrWhole(
        path, [&] { return RawThumb(path, true, &width, &height, &mChannels, &undevelopable); },
        [&] { return RawDecodeWithPath(path); });
    if (picture && !undevelopable.empty()) {
        // The thumbnail is a smaller picture than the one the stream describes: it may stand for the
        // file in the list, never be enhanced or exported in its place.
        exportRefusal = "LibRaw cannot develop it (" + undevelopable + "); only its embedded thumbnail (" +
                        std::to_string(picture->cols) + "x" + std::to_string(picture->rows) +
                        ") can be shown";
        importNote = exportRefusal + ", and it cannot be enhanced or exported";
    }
    return picture;
}
