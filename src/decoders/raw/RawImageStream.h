#pragma once
// The stream of a camera RAW or DNG file: the picture's size and channels from the file's metadata
// (or from the developed picture when no thumbnail can be used). Thumbnails and developed pictures
// are already upright, so the rotation stays 0.

#include <memory>
#include <string>

#include "src/decoders/image/StillImageStream.h"

class RawImageStream : public StillImageStream {
public:
    RawImageStream();
    ~RawImageStream() override;

protected:
    std::shared_ptr<cv::Mat> OpenPicture(const std::string& path) override;
    bool AlwaysFitPreview() const override { return false; }
};
