#pragma once
// The stream of a HEIC file: the primary image's size and channels (upright, as libheif delivers
// it). The preview comes from the first embedded thumbnail when there is one.

#include <memory>
#include <string>

#include "src/decoders/image/StillImageStream.h"

class HEICStream : public StillImageStream {
public:
    HEICStream();
    ~HEICStream() override;

protected:
    std::shared_ptr<cv::Mat> OpenPicture(const std::string& path) override;
    bool AlwaysFitPreview() const override { return false; }
};
