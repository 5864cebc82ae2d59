/*
 * Keeps the picture being computed and the list of its finished rectangles together behind one
 * mutex.
 */
#include "src/pipeline/player/PartialPicture.h"

void PartialPicture::Add(const cv::Mat& picture, const cv::Rect& written) {
    const cv::Rect inside = written & cv::Rect(0, 0, picture.cols, picture.rows);
    std::lock_guard<std::mutex> lock(mutex);
    if (current.data != picture.data || current.size() != picture.size() || current.type() != picture.type()) {
        // Assigning a cv::Mat shares its pixels, so the pass's later writes show here without a
        // copy.
        current = picture;
        finished.clear();
    }
    if (inside.area() > 0) finished.push_back(inside);
}

bool PartialPicture::Get(cv::Mat& picture, std::vector<cv::Rect>& parts) const {
    std::lock_guard<std::mutex> lock(mutex);
    if (current.empty() || finished.empty()) return false;
    picture = current;
    parts = finished;
    return true;
}

size_t PartialPicture::PartCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return finished.size();
}
