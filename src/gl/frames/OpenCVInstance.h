#pragma once
// The process's OpenCV bridge. With an OpenCL context shared with GL (the painter's), cv::UMat
// conversions go through OpenCV's GL interop without a host copy; otherwise, and whenever that path
// throws, through host memory. Only 8-bit images of three (RGB) or four (RGBA) channels are converted;
// others are refused with a warning. Frames that are not RGBA are drawn into RGBA by the image
// renderer effect first, made by the installed renderer factory.

#include <functional>
#include <memory>

#include "src/gl/frames/IOpenCVInstance.h"

class EffectResource;
class FrameBufferObject;
class GLPainter;

namespace cv {
namespace ogl {
class Texture2D;
}
}  // namespace cv

class OpenCVInstance : public IOpenCVInstance {
public:
    // Makes the image renderer's resource; its effect draws a frame into an 8-bit RGBA texture.
    using RendererFactory = std::function<std::shared_ptr<EffectResource>()>;

    // The single instance, made on the first call (thread-safe).
    static std::shared_ptr<IOpenCVInstance> Instance();

    OpenCVInstance() = default;
    ~OpenCVInstance() override = default;

    // A non-null device becomes the default one; then asks OpenCV whether OpenCL is there. True.
    bool Init(GLDevice* device) override;
    // Writes OpenCV's facts into the start-up log: "UseOptimized(): " with whether its optimised
    // code is on, then the processor features it can use ("CPU features: " and their names, in
    // OpenCV's order) and the features its build dispatches to ("OpenCV CPU features: ").
    static void LogOpenCVInfo();
    GLDevice* GetDevice() override { return device; }
    bool HaveOpenCL() const { return haveOpenCL; }
    // The renderer used for frames that are not RGBA; none installed makes those conversions fail.
    void SetRendererFactory(RendererFactory factory) { rendererFactory = std::move(factory); }

    bool CvtVideoFrameToCvUMat(const std::shared_ptr<TempFramePool>& pool,
                               const std::shared_ptr<VideoFrame>& frame, cv::UMat& umat) override;
    bool CvtCvUMatToVideoFrame(const std::shared_ptr<TempFramePool>& pool, const cv::UMat& umat,
                               std::shared_ptr<VideoFrame>& frame) override;
    bool CvtTexture2DToCvUMat(const std::shared_ptr<TempFramePool>& pool, Texture2D* texture,
                              cv::UMat& umat) override;
    bool CvtTexture2DToCvMat(const std::shared_ptr<TempFramePool>& pool, Texture2D* texture,
                             cv::Mat& mat) override;
    bool CvtCvUMatToTexture2D(const std::shared_ptr<TempFramePool>& pool, const cv::UMat& umat,
                              Texture2D* target) override;
    bool CvtCvMatToTexture2D(const std::shared_ptr<TempFramePool>& pool, const cv::Mat& mat,
                             Texture2D* target) override;

    // The host image size of a frame, as the image renderer sizes its output: the width from the aspect
    // ratio (when positive) raised to even, sides exchanged for a pixel-format value that is not a
    // multiple of 180.
    static void HostImageSize(VideoFrame& frame, int& width, int& height);

private:
    GLDevice* DeviceOf(const std::shared_ptr<TempFramePool>& pool) const;
    bool UseOpenCL(GLDevice* device);
    // Draws a GL texture (by name) over the whole target.
    static bool DrawTexture(GLDevice* device, unsigned sourceId, Texture2D* target);
    bool videoFrame2UMat(const std::shared_ptr<TempFramePool>& pool, const std::shared_ptr<VideoFrame>& frame,
                         cv::UMat& umat);
    bool videoFrame2UMatMemory(const std::shared_ptr<TempFramePool>& pool,
                               const std::shared_ptr<VideoFrame>& frame, cv::Mat& mat);
    bool uMat2VideoFrame(const std::shared_ptr<TempFramePool>& pool, const cv::UMat& umat,
                         std::shared_ptr<VideoFrame>& frame);
    bool mat2VideoFrameMemory(const std::shared_ptr<TempFramePool>& pool, const cv::Mat& mat,
                              std::shared_ptr<VideoFrame>& frame);
    // The RGBA texture of `frame` at the host size: the frame's own texture when it already is one, else
    // drawn (through the renderer for other formats); null on failure, logged with `caller`'s name.
    Texture2D* RgbaSource(const std::shared_ptr<TempFramePool>& pool,
                          const std::shared_ptr<VideoFrame>& frame, int width, int height,
                          const char* caller);

    bool haveOpenCL = false;
    GLDevice* device = nullptr;
    RendererFactory rendererFactory;
};
