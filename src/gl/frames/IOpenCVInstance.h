#pragma once
// The bridge between GL pictures (textures, texture frames) and OpenCV images (cv::Mat in host memory,
// cv::UMat in OpenCL memory). Conversions take the render pass's frame pool, whose device is used (the
// bridge's own device when the pool or its device is missing); they need that device current.

#include <memory>

namespace cv {
class Mat;
class UMat;
}  // namespace cv
class GLDevice;
class TempFramePool;
class Texture2D;
class VideoFrame;

class IOpenCVInstance {
public:
    virtual ~IOpenCVInstance() = default;

    virtual bool Init(GLDevice* device) = 0;
    virtual GLDevice* GetDevice() = 0;
    virtual bool CvtVideoFrameToCvUMat(const std::shared_ptr<TempFramePool>& pool,
                                       const std::shared_ptr<VideoFrame>& frame, cv::UMat& umat) = 0;
    virtual bool CvtCvUMatToVideoFrame(const std::shared_ptr<TempFramePool>& pool, const cv::UMat& umat,
                                       std::shared_ptr<VideoFrame>& frame) = 0;
    virtual bool CvtTexture2DToCvUMat(const std::shared_ptr<TempFramePool>& pool, Texture2D* texture,
                                      cv::UMat& umat) = 0;
    virtual bool CvtTexture2DToCvMat(const std::shared_ptr<TempFramePool>& pool, Texture2D* texture,
                                     cv::Mat& mat) = 0;
    virtual bool CvtCvUMatToTexture2D(const std::shared_ptr<TempFramePool>& pool, const cv::UMat& umat,
                                      Texture2D* target) = 0;
    virtual bool CvtCvMatToTexture2D(const std::shared_ptr<TempFramePool>& pool, const cv::Mat& mat,
                                     Texture2D* target) = 0;
};
