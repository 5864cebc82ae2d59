/*
 * Decodes a preview-sized picture from a path and, on the way, fills the stream with the full
 * picture's size, channels, import note and orientation, which OpenCVResource::DecodeImage later
 * relies on.
 */
#include "src/decoders/opencv/OpenCVStream.h"

#include <opencv2/core.hpp>

#include "src/base/imageoutput/ExifMetaData.h"
#include "src/decoders/opencv/OpenCVDecoding.h"
#include "src/decoders/image/StillImageFile.h"
#include "src/decoders/image/StillImagePicture.h"
#include "src/foundation/utils/Logging.h"

OpenCVStream::OpenCVStream() : StillImageStream("OpenCVStream::Unserialize") {}

OpenCVStream::~OpenCVStream() = default;

std::shared_ptr<cv::Mat> OpenCVStream::OpenPicture(const std::string& path) {
    StillPictureInfo info;
    std::shared_ptr<cv::Mat> picture;
    {
        const StillImageFile file(path);
        picture = OpenCVDecodePreviewBuffer(file.Bytes(), path, kPreviewWidth, kPreviewHeight, info);
    }
    // Returning here leaves the stream's fields as they were.
    if (!picture) return {};
    LOG_INFO("Decode Image Success, Width: %d, Height: %d, Channels: %d, Type: %d, Depth: %d", info.width,
             info.height, info.channels, picture->type(), picture->depth());
    // Taken from `info`, not from `picture`, which may be reduced: DecodeImage compares this size
    // with the full decode and would refuse the file if it held the preview's.
    width = info.width;
    height = info.height;
    mChannels = info.channels;
    importNote = info.firstFrameOnly ? "an animation: only its first frame is used" : "";

    const ExifMetaData exif(path);
    LOG_INFO("Exif Info: ");
    for (const ExifEntry& entry : exif.getExifData()) {
        LOG_INFO("key: %s, value: %s", entry.key.c_str(), entry.value.c_str());
    }
    LOG_INFO("Exif Info End");
    // The decoders deliver every format as stored (OpenCV's TIFF reader, which would turn the
    // picture itself, is not used): the orientation is applied once, by DecodeImage.
    const int orientation = exif.getOrientationTag();
    // A value outside 1 to 8, such as 0, becomes 1, meaning upright.
    mOrientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    // Degrees cannot express mirroring, so DecodeImage prefers `mOrientation`.
    rotate = OrientationDegrees(mOrientation);
    return picture;
}
