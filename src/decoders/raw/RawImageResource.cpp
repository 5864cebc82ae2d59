/*
 * Ties a RAW file to its stream and develops its full picture. DecodeImage takes the path from the
 * resource, has it developed, prepares the result, lets the stream describe it and wraps it in a
 * frame.
 */
#include "src/decoders/raw/RawImageResource.h"

#include <opencv2/core.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/PictureRefusal.h"
#include "src/decoders/raw/RawDecoding.h"
#include "src/decoders/raw/RawImageStream.h"
#include "src/decoders/image/StillImagePicture.h"
#include "src/foundation/utils/Logging.h"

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
    std::string why;
    try {
        picture = RawDecodeWithPath(path, &why);
    } catch (const PictureRefusal& e) {
        // Refused when it was added; the file has changed since.
        LOG_ERROR("Cannot develop %s: %s", path.c_str(), e.what());
        // Only a refusal raised while developing ends as an empty frame; the Damage refusal below
        // is thrown outside the try and reaches the caller.
        return {};
    }
    // Never the thumbnail in its place: a smaller picture would be enhanced and named as the whole.
    if (!picture)
        throw PictureRefusal::Damage(
            path, "LibRaw cannot develop it (" + why + "); only its thumbnail could be shown");
    PrepareDecodedPicture(picture, path);
    // Described after PrepareDecodedPicture, so the stream sees the picture as prepared; without a
    // RawImageStream the frame is still returned.
    if (const auto stream = std::dynamic_pointer_cast<RawImageStream>(raw->GetStillImageStream())) {
        stream->DescribePicture(*picture);
    }
    return CVFrame::Create(picture);
}
