#pragma once
// What a preview shows of a picture that a pass computes window by window: the pass asks it which
// window to compute next (those in view first, nearest the view's centre first, then the others by
// their distance from the view), tells it each window whose bytes are final (its listener shows
// them), and stops taking windows once the preview it serves is replaced. The view is read through
// a function at every pick, so a pan or zoom during the pass reorders the windows not yet begun.
// Which windows there are and what each writes is the pass's; the order never changes a byte, only
// when each is computed. Thread-safe.

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>

class WindowFocus {
public:
    // A part of the picture as fractions of its width and height, from its top-left corner.
    struct Region {
        double x = 0.0;
        double y = 0.0;
        double width = 1.0;
        double height = 1.0;
    };
    // Where the view is now; false when it cannot say (the last view read then holds, at first the
    // whole picture).
    using View = std::function<bool(Region&)>;
    // A window's bytes are final in `picture` over `written` (the picture's pixels); `inView` says
    // whether that part was in view when it was picked. Called on the pass's threads.
    using Finished = std::function<void(const cv::Mat& picture, const cv::Rect& written, bool inView)>;

    WindowFocus(View view, Finished finished);

    // The window to compute next among those not `taken` (parts of a picture of `size`, in its
    // pixels, one per window); -1 when all are taken. Records the pick.
    int Pick(const std::vector<cv::Rect>& parts, const std::vector<char>& taken, const cv::Size& size);
    // Whether `part` of a picture of `size` lies in the view last read.
    bool InView(const cv::Rect& part, const cv::Size& size) const;
    // Reads the view now (as Pick does) and gives it in the pixels of a picture of `size`, widened to
    // whole pixels and cut to the picture; false when that leaves nothing.
    bool ViewNow(const cv::Size& size, cv::Rect& seen);
    void Finish(const cv::Mat& picture, const cv::Rect& written, bool inView) const;

    // Ends the pass at its next window: the preview it serves was replaced.
    void Stop() { stopped = true; }
    bool Stopped() const { return stopped.load(); }

    // The windows in the order they were picked (indices into the pass's parts), over every pass
    // that used this focus.
    std::vector<int> Picked() const;

private:
    // The view last read, in the picture's pixels (under the lock).
    cv::Rect2d ViewIn(const cv::Size& size) const;

    View view;
    Finished finished;
    std::atomic<bool> stopped{false};
    mutable std::mutex mutex;
    Region last;
    std::vector<int> picked;
};
