#pragma once
// The stream of a common image file (JPEG, JPEG 2000, PNG, TIFF, BMP, WebP): the stored picture's
// size, channels and EXIF orientation (mirror and turn). The preview is always fitted to the
// preview bound (a JPEG's from a reduced decode) and is not turned: it is mirrored when the
// orientation mirrors and carries the turn as its rotation.

#include <memory>
#include <string>

#include "src/decoders/image/StillImageStream.h"

class OpenCVStream : public StillImageStream {
public:
    OpenCVStream();
    ~OpenCVStream() override;

protected:
    std::shared_ptr<cv::Mat> OpenPicture(const std::string& path) override;
    bool AlwaysFitPreview() const override { return true; }
};
