#include "common/ImageDecoder/RawImageDecoder/RawImageResource.h"

#include <opencv2/core.hpp>

#include "Decoder/CVFrame.h"
#include "common/ImageDecoder/RawImageDecoder/RawDecoding.h"
#include "common/ImageDecoder/RawImageDecoder/RawImageStream.h"
#include "common/ImageDecoder/StillImagePicture.h"

RawImageResource::RawImageResource() = default;

RawImageResource::~RawImageResource() = default;

std::shared_ptr<StillImageStream> RawImageResource::MakeStream() const {
    return std::make_shared<RawImageStream>();
}

std::shared_ptr<CVFrame> RawImageResource::DecodeImage(const std::shared_ptr<Resource>& resource) {
    const auto raw = std::dynamic_pointer_cast<RawImageResource>(resource);
    if (!raw) return {};
    const std::string path = raw->GetFullPath();
    std::shared_ptr<cv::Mat> picture = RawDecodeWithPath(path);
    if (!picture) picture = RawThumb(path, true);
    if (!picture) return {};
    PrepareDecodedPicture(picture, path);
    if (const auto stream = std::dynamic_pointer_cast<RawImageStream>(raw->GetStillImageStream())) {
        stream->DescribePicture(*picture);
    }
    return CVFrame::Create(picture);
}
