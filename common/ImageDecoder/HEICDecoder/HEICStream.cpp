/*
 * Opens a HEIC picture by asking HEICThumb first and running HEICDecodeWithPath on the same path
 * when that gives nothing. Whichever supplies the picture, the stream's size and channel fields
 * are filled during the same call.
 */
#include "common/ImageDecoder/HEICDecoder/HEICStream.h"

#include <opencv2/core.hpp>

#include "common/ImageDecoder/HEICDecoder/HEICDecoding.h"
#include "utils/FileOperations.h"
#include "utils/Logging.h"
#include "utils/StopWatch.h"

HEICStream::HEICStream() : StillImageStream("HEICStream::Unserialize") {}

HEICStream::~HEICStream() = default;

std::shared_ptr<cv::Mat> HEICStream::OpenPicture(const std::string& path) {
    LOG_INFO("Start init %s", FileOperations::GetBaseName(path).c_str());
    StopWatch watch;
    watch.Start();
    // HEICThumb receives the fields by address; its picture's own dimensions are not copied into
    // them here.
    std::shared_ptr<cv::Mat> picture = HEICThumb(path, &width, &height, &mChannels);
    if (picture) {
        LOG_INFO("thumbnail take time: %d", static_cast<int>(watch.ElapsedMs()));
    } else {
        // If this fails too, the fields are not assigned from a picture.
        picture = HEICDecodeWithPath(path);
        LOG_INFO("thumbnail use Raw");
        if (!picture) return {};
        width = picture->cols;
        height = picture->rows;
        mChannels = picture->channels();
    }
    LOG_INFO("Raw Thumbnail, Width: %d, Height: %d, Channels: %d, Type: %d, Depth: %d", picture->cols,
             picture->rows, picture->channels(), picture->type(), picture->depth());
    return picture;
}
