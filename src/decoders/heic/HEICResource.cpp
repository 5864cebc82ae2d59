/*
 * Supplies the HEIC parts of a still-image resource: its stream class and the decoding of the
 * picture into a frame. DecodeImage asks for the full image, then for HEICThumb's picture, and
 * passes the result through the shared preparation to the stream and the frame.
 */
#include "src/decoders/heic/HEICResource.h"

#include <opencv2/core.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/PictureRefusal.h"
#include "src/decoders/heic/HEICDecoding.h"
#include "src/decoders/heic/HEICStream.h"
#include "src/decoders/image/StillImagePicture.h"
#include "src/foundation/utils/Logging.h"

HEICResource::HEICResource() = default;

HEICResource::~HEICResource() = default;

std::shared_ptr<StillImageStream> HEICResource::MakeStream() const {
    return std::make_shared<HEICStream>();
}

std::shared_ptr<CVFrame> HEICResource::DecodeImage(const std::shared_ptr<Resource>& resource) {
    const auto heic = std::dynamic_pointer_cast<HEICResource>(resource);
    if (!heic) return {};
    const std::string path = heic->GetFullPath();
    std::shared_ptr<cv::Mat> picture;
    try {
        picture = HEICDecodeWithPath(path);
        // Reached when the full decode gave an empty picture; a PictureRefusal goes straight to
        // the handler instead.
        if (!picture) picture = HEICThumb(path);
    } catch (const PictureRefusal& e) {
        // Refused when it was added; the file has changed since.
        LOG_ERROR("[HEICResource]Decode failed, %s: %s", path.c_str(), e.what());
        return {};
    }
    if (!picture) return {};
    // This may replace the matrix with a continuous copy, so it must come before the stream and
    // the frame are given the picture.
    PrepareDecodedPicture(picture, path);
    // Null for a missing stream or one of another class; the frame is then made without colour
    // parameters.
    const auto stream = std::dynamic_pointer_cast<HEICStream>(heic->GetStillImageStream());
    if (stream) stream->DescribePicture(*picture);
    std::shared_ptr<CVFrame> frame = CVFrame::Create(picture);
    if (stream) frame->SetColorParameter(stream->colorParams.get());
    return frame;
}
