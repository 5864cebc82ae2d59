#include "common/ImageDecoder/OpenCVDecoder/OpenCVResource.h"

#include <opencv2/core.hpp>

#include "Decoder/CVFrame.h"
#include "common/ImageDecoder/OpenCVDecoder/OpenCVDecoding.h"
#include "common/ImageDecoder/OpenCVDecoder/OpenCVStream.h"
#include "common/ImageDecoder/StillImagePicture.h"

OpenCVResource::OpenCVResource() = default;

OpenCVResource::~OpenCVResource() = default;

std::shared_ptr<StillImageStream> OpenCVResource::MakeStream() const {
    return std::make_shared<OpenCVStream>();
}

std::shared_ptr<CVFrame> OpenCVResource::DecodeImage(const std::shared_ptr<Resource>& resource) {
    if (!resource) return {};
    const std::string path = resource->GetFullPath();
    std::shared_ptr<cv::Mat> picture = OpenCVDecodeWithPath(path);
    if (!picture) return {};
    PrepareDecodedPicture(picture, path);
    const std::shared_ptr<VideoStream> stream = resource->GetVideoStream();
    if (stream && stream->rotate != 0) RotatePicture(*picture, stream->rotate);
    return CVFrame::Create(picture);
}
