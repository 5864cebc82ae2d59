#pragma once
// The resource of a common image file, on the main road of the system: pictures users add are
// opened, previewed and decoded for enhancement through it.

#include <memory>

#include "src/decoders/image/StillImageResource.h"

class CVFrame;
namespace cv {
class Mat;
}

class OpenCVResource : public StillImageResource {
public:
    OpenCVResource();
    ~OpenCVResource() override;

    // The full picture made upright by the stream's orientation (mirror and turn; the stream keeps
    // and describes the stored size), 8-bit R, G, B (A); empty when the file gives no picture or is
    // refused now (damaged, above the pixel budget; logged). File errors throw.
    static std::shared_ptr<CVFrame> DecodeImage(const std::shared_ptr<Resource>& resource);

    // The full picture at 16 bits a sample (CV_16UC3 or CV_16UC4, R, G, B (A)), made upright as
    // DecodeImage makes it, for a file that stores 16-bit samples (PNG, TIFF; see
    // OpenCVDecodeWideBuffer); empty for every other file, and when the file is refused now or is
    // no longer the picture that was added (logged). File errors throw.
    static std::shared_ptr<cv::Mat> DecodeWideImage(const std::shared_ptr<Resource>& resource);

protected:
    std::shared_ptr<StillImageStream> MakeStream() const override;
};
