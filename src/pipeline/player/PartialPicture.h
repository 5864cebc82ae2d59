#pragma once
// A preview picture that a pass is still computing window by window: the pass's own output, and
// the parts of it whose bytes are final. Only those parts are ever read from it (the pass is still
// writing the rest), so a screen shows the source, enlarged, everywhere else. A part is final once
// added: the pass never writes it again. Thread-safe: the pass adds, the screens read.

#include <mutex>
#include <vector>

#include <opencv2/core.hpp>

class PartialPicture {
public:
    // `written` (in the picture's pixels) of `picture` is final. A picture of another size or
    // buffer (a later pass of the chain) starts the parts anew.
    void Add(const cv::Mat& picture, const cv::Rect& written);
    // The picture and its final parts as they are now; false while there is none.
    bool Get(cv::Mat& picture, std::vector<cv::Rect>& parts) const;
    size_t PartCount() const;

private:
    mutable std::mutex mutex;
    cv::Mat current;
    std::vector<cv::Rect> finished;
};
