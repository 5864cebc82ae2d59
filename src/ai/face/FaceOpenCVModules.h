#pragma once
// The two OpenCV calls of the face restoration that live in modules of their own, loaded on their
// first use instead of with the program: calib3d (with features2d and flann, which only it brings)
// and photo serve nothing else, and their loading and relocation came before every start's splash.
// Same calls and results as OpenCV's; each module is loaded once per process and kept.

#include <cstddef>

namespace cv {
class Mat;
class _InputArray;
class _OutputArray;
template <typename T>
class Point_;
}  // namespace cv

class FaceOpenCVModules {
public:
    // cv::estimateAffinePartial2D (calib3d).
    static cv::Mat EstimateAffinePartial2D(const cv::_InputArray& from, const cv::_InputArray& to,
                                           const cv::_OutputArray& inliers, int method, double threshold,
                                           std::size_t maxIterations, double confidence,
                                           std::size_t refineIterations);
    // cv::seamlessClone (photo).
    static void SeamlessClone(const cv::_InputArray& source, const cv::_InputArray& destination,
                              const cv::_InputArray& mask, cv::Point_<int> centre,
                              const cv::_OutputArray& blend, int flags);
};
