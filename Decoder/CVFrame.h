#pragma once
// A video frame whose picture may also live in host memory as an OpenCV image (rows from the top,
// RGB or RGBA channel order). A frame is CPU-only or GPU-only at rest: holding an image gives up the
// texture, and holding a texture drops the image. An empty image is never kept.

#include <memory>

#include "Decoder/VideoFrame.h"

namespace cv {
class Mat;
}

class CVFrame : public VideoFrame {
public:
    CVFrame() = default;
    ~CVFrame() override;

    // A frame holding `mat`, or no picture when it is null. A non-null empty image is a fatal check.
    static std::shared_ptr<CVFrame> Create(std::shared_ptr<cv::Mat> mat);
    // A frame without a picture.
    static std::shared_ptr<CVFrame> Create();

    // Holding a texture drops the CPU picture.
    void SetTexture(Texture2D* newTexture) override;
    bool GetMatWidth(int& width) const override;
    bool GetMatHeight(int& height) const override;
    // Always 0 (RGB order) and no alpha, for an image that is held.
    bool GetMatPixelFormat(int& format) const override;
    bool GetMatAlpha(bool& alpha) const override;

    bool HasMat();
    // Shares the held image (null without one).
    std::shared_ptr<cv::Mat> GetMat();
    // Holds `newMat` (an empty image counts as none); holding an image gives the texture back.
    void SetMat(std::shared_ptr<cv::Mat> newMat);
    // Detaches the image; the frame has none afterwards.
    std::shared_ptr<cv::Mat> TakeMat();
    // Turns the held image upside down in place (GL images start at the bottom row).
    void FlipVertical();

private:
    bool HoldsMat() const;
    void DropEmptyMat();

    std::shared_ptr<cv::Mat> mat;
};
