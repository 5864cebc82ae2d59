#include "src/decoders/opencv/OpenCVResource.h"

#include <opencv2/core.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/PictureRefusal.h"
#include "src/decoders/opencv/OpenCVDecoding.h"
#include "src/decoders/opencv/OpenCVStream.h"
#include "src/decoders/image/StillImageFile.h"
#include "src/decoders/image/StillImagePicture.h"
#include "src/decoders/image/StillImageStream.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// Whether a decoded picture is the one that was added: the stream's stored size, either way round
// (a list of an earlier version may hold a TIFF's turned size). Without a known size, any picture.
bool IsAddedPicture(const cv::Mat& picture, const std::shared_ptr<VideoStream>& stream) {
    if (!stream || stream->width <= 0 || stream->height <= 0) return true;
    return (picture.cols == stream->width && picture.rows == stream->height) ||
           (picture.cols == stream->height && picture.rows == stream->width);
}

}  // namespace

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
    // the old plan.
    if (!IsAddedPicture(*picture, stream))
        throw PictureRefusal(PictureRefusal::Changed, path,
                             FormatString("the file has changed since it was added (%dx%d, then %dx%d)",
                                          picture->cols, picture->rows, stream->width, stream->height),
                             picture->cols, picture->rows);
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

std::shared_ptr<cv::Mat> OpenCVResource::DecodeWideImage(const std::shared_ptr<Resource>& resource) {
    if (!resource) return {};
    const std::string path = resource->GetFullPath();
    if (path.empty()) return {};
    std::shared_ptr<cv::Mat> picture;
    try {
        const StillImageFile file(path);
        picture = OpenCVDecodeWideBuffer(file.Bytes(), path);
        // Read from the file as it was added, as the 8-bit decode is.
        if (picture) {
            if (const auto still = std::dynamic_pointer_cast<StillImageResource>(resource))
                still->CheckUnchanged();
        }
    } catch (const PictureRefusal& e) {
        LOG_ERROR("16-bit decode failed, %s: %s", path.c_str(), e.what());
        return {};
    }
    if (!picture || picture->empty()) return {};
    if (!picture->isContinuous()) picture = std::make_shared<cv::Mat>(picture->clone());
    const std::shared_ptr<VideoStream> stream = resource->GetVideoStream();
    // Only the picture that was added (as DecodeImage checks).
    if (!IsAddedPicture(*picture, stream)) {
        LOG_WARN("16-bit decode of %s: %dx%d is not the picture that was added (%dx%d)", path.c_str(),
                 picture->cols, picture->rows, stream->width, stream->height);
        return {};
    }
    int orientation = stream ? OrientationOf(stream->rotate, false) : 1;
    if (const auto still = std::dynamic_pointer_cast<StillImageStream>(stream))
        orientation = still->mOrientation;
    OrientPicture(*picture, orientation);
    return picture;
}
