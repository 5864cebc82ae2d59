#pragma once
// Image helpers of the shipped-model tests: 8-bit RGB pictures, the engines' planar float layout,
// and Y-PSNR as the models README reports it.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace modeltest {

// An 8-bit RGB image (OpenCV reads BGR).
cv::Mat ReadRgb(const std::string& path);

// Planar {3, h, w} floats in 0..1 of an 8-bit RGB image.
std::vector<float> ToPlanes(const cv::Mat& rgb);

// Interleaved float RGB (CV_32FC3) of planar {3, h, w} floats.
cv::Mat FromPlanes(const std::vector<float>& planes, int width, int height);

// Rounds float RGB in 0..1 to 8 bits, as a picture is stored (ties to even).
cv::Mat ToU8(const cv::Mat& image);

// Y-PSNR (BT.601 studio-range luma, peak 255) of two 8-bit RGB images, `shave` border pixels left out.
double LumaPsnr(const cv::Mat& a, const cv::Mat& b, int shave);

}  // namespace modeltest
