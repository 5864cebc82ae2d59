#include "tests/models/ImageMetrics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace modeltest {

// An 8-bit RGB image (OpenCV reads BGR).
cv::Mat ReadRgb(const std::string& path) {
    cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (bgr.empty()) throw std::runtime_error("cannot decode " + path);
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// Planar {3, h, w} floats in 0..1 of an 8-bit RGB image.
std::vector<float> ToPlanes(const cv::Mat& rgb) {
    std::vector<float> planes(static_cast<size_t>(rgb.total()) * 3);
    const size_t plane = rgb.total();
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x) {
            const cv::Vec3b& p = rgb.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c)
                planes[c * plane + static_cast<size_t>(y) * rgb.cols + x] = p[c] / 255.0f;
        }
    return planes;
}

// Interleaved float RGB (CV_32FC3) of planar {3, h, w} floats.
cv::Mat FromPlanes(const std::vector<float>& planes, int width, int height) {
    cv::Mat image(height, width, CV_32FC3);
    const size_t plane = static_cast<size_t>(width) * height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image.at<cv::Vec3f>(y, x)[c] = planes[c * plane + static_cast<size_t>(y) * width + x];
    return image;
}

// Rounds float RGB in 0..1 to 8 bits, as a picture is stored (ties to even).
cv::Mat ToU8(const cv::Mat& image) {
    cv::Mat out(image.size(), CV_8UC3);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            for (int c = 0; c < 3; ++c) {
                const double v = std::nearbyint(static_cast<double>(image.at<cv::Vec3f>(y, x)[c]) * 255.0);
                out.at<cv::Vec3b>(y, x)[c] = static_cast<uchar>(std::clamp(v, 0.0, 255.0));
            }
    return out;
}

// Y-PSNR (BT.601 studio-range luma, peak 255) of two 8-bit RGB images, `shave` border pixels left out.
double LumaPsnr(const cv::Mat& a, const cv::Mat& b, int shave) {
    double sum = 0.0;
    int count = 0;
    for (int y = shave; y < a.rows - shave; ++y)
        for (int x = shave; x < a.cols - shave; ++x) {
            auto luma = [](const cv::Vec3b& p) {
                return 16.0 + (65.481 * p[0] + 128.553 * p[1] + 24.966 * p[2]) / 255.0;
            };
            const double d = luma(a.at<cv::Vec3b>(y, x)) - luma(b.at<cv::Vec3b>(y, x));
            sum += d * d;
            ++count;
        }
    return 10.0 * std::log10(255.0 * 255.0 / (sum / count));
}

}  // namespace modeltest
