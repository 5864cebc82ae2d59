#include "common/ImageDecoder/OpenCVDecoder/OpenCVResource.h"

#include <opencv2/core.hpp>

#include "Decoder/CVFrame.h"
#include "Decoder/PictureRefusal.h"
#include "common/ImageDecoder/OpenCVDecoder/OpenCVDecoding.h"
#include "common/ImageDecoder/OpenCVDecoder/OpenCVStream.h"
#include "common/ImageDecoder/StillImagePicture.h"
#include "utils/Logging.h"

OpenCVResource::OpenCVResource() = default;

OpenCVResource::~OpenCVResource() = default;

std::shared_ptr<StillImageStream> OpenCVResource::MakeStream() const {
    return std::make_shared<OpenCVStream>();
}

std::shared_ptr<CVFrame> OpenCVResource::DecodeImage(const std::shared_ptr<Resource>& resource) {
    if (!resource) return {};
    const std::string path = resource->GetFullPath();
    std::shared_ptr<cv::Mat> picture;
    try {
        picture = OpenCVDecodeWithPath(path);
    } catch (const PictureRefusal& e) {
        // Refused when it was added; the file has changed since.
        LOG_ERROR("OpenCV Decode failed, %s: %s", path.c_str(), e.what());
        return {};
    }
    if (!picture) return {};
    PrepareDecodedPicture(picture, path);
    const std::shared_ptr<VideoStream> stream = resource->GetVideoStream();
    int orientation = stream ? OrientationOf(stream->rotate, false) : 1;
    if (const auto still = std::dynamic_pointer_cast<StillImageStream>(stream)) {
        orientation = still->mOrientation;
        // The stream describes the stored picture (lists saved by earlier versions may hold a
        // TIFF's turned size).
        still->DescribePicture(*picture);
    }
    OrientPicture(*picture, orientation);
    return CVFrame::Create(picture);
}
