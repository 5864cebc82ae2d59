#pragma once
// A video frame whose picture may also live in host memory as an OpenCV image (rows from the top,
// RGB or RGBA channel order). A frame is CPU-only or GPU-only at rest: holding an image gives up the
// texture, and holding a texture drops the image. An empty image is never kept.

#include <memory>

#include "src/gl/frames/VideoFrame.h"

namespace cv {
class Mat;
}
class GLDevice;

class CVFrame : public VideoFrame {
public:
    CVFrame() = default;
    ~CVFrame() override;

    // A frame holding `mat`, or no picture when it is null. A non-null empty image is a fatal check.
    static std::shared_ptr<CVFrame> Create(std::shared_ptr<cv::Mat> mat);
    // A frame without a picture.
    static std::shared_ptr<CVFrame> Create();
    // A new frame holding the picture of `frame`'s texture, read back through the device painter's
    // frame buffer object (the device's context current): 8-bit RGB from an RGB24 or BGR24 texture
    // (channels in the texture's memory order), half-float RGBA from a half-float one, else 8-bit
    // RGBA. YUV textures are first drawn into RGBA through the plain input transform with the
    // frame's colour description. Empty without device, painter or a texture holding content.
    static std::shared_ptr<CVFrame> FromVideoFrame(GLDevice* device, VideoFrame* frame);
    static std::shared_ptr<CVFrame> FromVideoFrame(GLDevice* device,
                                                   const std::shared_ptr<VideoFrame>& frame);
    // Fills `texture` with the image (8-bit RGB or RGBA, 16- or 32-bit float RGB or RGBA), bottom row
    // first as GL stores it; the caller's image is not changed. Floats go up as half-float RGBA, RGB
    // with an alpha of 1. Any other image type is a fatal check. Nothing happens without both.
    static void UploadMat(const std::shared_ptr<cv::Mat>& mat, Texture2D* texture);

    // With an image: uploads it (UploadMat's type rules) into a new texture of the device and drops the
    // image; an image UploadMat refuses is a fatal check and the frame keeps it. Without one: waits
    // for a texture that holds no content yet. The frame is GPU-only afterwards.
    void SyncTexture(GLDevice* device) override;
    // Reads a texture holding content into a new image that then replaces the texture; a read that
    // fails leaves the frame as it was (false). With an image only: true, the texture given back.
    bool DownloadToMat(GLDevice* device) override;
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
    // The picture of a texture holding content, top row first; null when it cannot be read.
    static std::shared_ptr<cv::Mat> ReadTexture(GLDevice* device, VideoFrame* frame);
    bool HoldsMat() const;
    void DropEmptyMat();

    std::shared_ptr<cv::Mat> mat;
};
