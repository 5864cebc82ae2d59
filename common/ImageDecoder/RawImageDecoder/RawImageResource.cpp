/*
 * Turns a raw picture file into a CVFrame and supplies the matching stream type, whose description
 * is refreshed from the pixels that were decoded.
 */
#include "common/ImageDecoder/RawImageDecoder/RawImageResource.h"

#include <opencv2/core.hpp>

#include "frames/CVFrame.h"
#include "Decoder/PictureRefusal.h"
#include "common/ImageDecoder/RawImageDecoder/RawDecoding.h"
#include "common/ImageDecoder/RawImageDecoder/RawImageStream.h"
#include "common/ImageDecoder/StillImagePicture.h"
#include "utils/Logging.h"

RawImageResource::RawImageResource() = default;

RawImageResource::~RawImageResource() = default;

std::shared_ptr<StillImageStream> RawImageResource::MakeStream() const {
    return std::make_shared<RawImageStream>();
}

std::shared_ptr<CVFrame> RawImageResource::DecodeImage(const std::shared_ptr<Resource>& resource) {
    const auto raw = std::dynamic_pointer_cast<RawImageResource>(resource);
    if (!raw) return {};
    const std::string path = raw->GetFullPath();
    std::shared_ptr<cv::Mat> picture;
    try {
        picture = RawDecodeWithPath(path);
        // A null from RawDecodeWithPath leads to a second try with RawThumb; only when both give
        // null is there no frame.
        if (!picture) picture = RawThumb(path, true);
    } catch (const PictureRefusal& e) {
        // Refused when it was added; the file has changed since.
        LOG_ERROR("Cannot develop %s: %s", path.c_str(), e.what());
        return {};
    }
    if (!picture) return {};
    // This may put a new matrix behind the pointer, so describing the stream and creating the
    // frame come after it and use the same continuous pixels.
    PrepareDecodedPicture(picture, path);
    // Without a raw stream the cast gives null and the description is skipped; the frame is still
    // made.
    if (const auto stream = std::dynamic_pointer_cast<RawImageStream>(raw->GetStillImageStream())) {
        stream->DescribePicture(*picture);
    }
    return CVFrame::Create(picture);
}
