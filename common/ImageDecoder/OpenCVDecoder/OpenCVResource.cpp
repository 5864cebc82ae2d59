#include "common/ImageDecoder/OpenCVDecoder/OpenCVResource.h"

#include <opencv2/core.hpp>

#include "Decoder/CVFrame.h"
#include "Decoder/PictureRefusal.h"
#include "common/ImageDecoder/OpenCVDecoder/OpenCVDecoding.h"
#include "common/ImageDecoder/OpenCVDecoder/OpenCVStream.h"
#include "common/ImageDecoder/StillImagePicture.h"
#include "utils/Logging.h"
#include "utils/StringHelper.h"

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
    // The file must still be the picture that was added: its turn and every size planned for it
    // come from then. Another picture put in its place is refused, never turned or stretched to
    // the old plan. (A list of an earlier version may hold a TIFF's turned size.)
    if (stream && stream->width > 0 && stream->height > 0) {
        const bool same = (picture->cols == stream->width && picture->rows == stream->height) ||
                          (picture->cols == stream->height && picture->rows == stream->width);
        if (!same)
            throw PictureRefusal(PictureRefusal::Changed, path,
                                 FormatString("the file has changed since it was added (%dx%d, then %dx%d)",
                                              picture->cols, picture->rows, stream->width, stream->height),
                                 picture->cols, picture->rows);
    }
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
