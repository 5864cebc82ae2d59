#include "src/ai/face/FaceSharpness.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace {

// Below this mean energy between the bands (8-bit levels squared) the box is flat: no ratio.
constexpr double kFlatEnergy = 1e-6;

}  // namespace

double FaceSharpness::Ratio(const cv::Mat& picture, const cv::Rect& box) {
    if (picture.depth() != CV_8U || picture.channels() != 3 || picture.cols < kMinimumSide ||
        picture.rows < kMinimumSide)
        return -1.0;
    const cv::Rect bounds(0, 0, picture.cols, picture.rows);
    cv::Rect area = box & bounds;
    if (box.x >= picture.cols || box.y >= picture.rows || box.x + box.width < 0 || box.y + box.height < 0)
        return -1.0;  // nothing of the box lies in the picture
    if (area.width < kMinimumSide || area.height < kMinimumSide) {
        // A square about the box's centre, moved inside the picture so it keeps its side.
        const int cx = box.x + box.width / 2;
        const int cy = box.y + box.height / 2;
        const int side = std::max({kMinimumSide, area.width, area.height});
        const int w = std::min(side, picture.cols);
        const int h = std::min(side, picture.rows);
        area = cv::Rect(std::clamp(cx - w / 2, 0, picture.cols - w),
                        std::clamp(cy - h / 2, 0, picture.rows - h), w, h);
    }
    // The luma of the training tool: 0.299 R + 0.587 G + 0.114 B, R taken as channel 0.
    cv::Mat grey;
    picture(area).convertTo(grey, CV_32FC3);
    cv::transform(grey, grey, cv::Matx13f(0.299f, 0.587f, 0.114f));
    cv::Mat g1;
    cv::Mat g2;
    cv::GaussianBlur(grey, g1, cv::Size(0, 0), 1.0, 1.0, cv::BORDER_REFLECT);
    cv::GaussianBlur(grey, g2, cv::Size(0, 0), 2.0, 2.0, cv::BORDER_REFLECT);
    const cv::Mat highBand = grey - g1;
    const cv::Mat midBand = g1 - g2;
    const double count = static_cast<double>(area.area());
    const double high = highBand.dot(highBand) / count;
    const double mid = midBand.dot(midBand) / count;
    if (mid < kFlatEnergy) return -1.0;
    return high / mid;
}

double FaceSharpness::Weight(double ratio) {
    if (ratio < 0.0) return 0.0;
    return std::clamp((kNone - ratio) / (kNone - kFull), 0.0, 1.0);
}
