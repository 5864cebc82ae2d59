#include "common/ImageDecoder/RawImageDecoder/RawImageStream.h"

#include <opencv2/core.hpp>

#include "common/ImageDecoder/RawImageDecoder/RawDecoding.h"
#include "utils/FileOperations.h"
#include "utils/Logging.h"
#include "utils/StopWatch.h"

RawImageStream::RawImageStream() : StillImageStream("OpenCVStream::Unserialize") {}

RawImageStream::~RawImageStream() = default;

std::shared_ptr<cv::Mat> RawImageStream::OpenPicture(const std::string& path) {
    LOG_INFO("Start init %s", FileOperations::GetBaseName(path).c_str());
    StopWatch watch;
    watch.Start();
    std::shared_ptr<cv::Mat> picture = RawThumb(path, true, &width, &height, &mChannels);
    if (picture) {
        LOG_INFO("thumbnail take time: %d", static_cast<int>(watch.ElapsedMs()));
    } else {
        picture = RawDecodeWithPath(path);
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
