/*
 * Ranks the windows of a picture against a view kept as fractions in `last`, so one focus serves
 * pictures of different sizes. Pick and ViewNow refresh `last` and InView only reads it, all under
 * the mutex that also guards `picked`.
 */
#include "src/ai/effects/WindowFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

WindowFocus::WindowFocus(View viewSource, Finished onFinished)
    : view(std::move(viewSource)), finished(std::move(onFinished)) {}

cv::Rect2d WindowFocus::ViewIn(const cv::Size& size) const {
    return {last.x * size.width, last.y * size.height, last.width * size.width, last.height * size.height};
}

int WindowFocus::Pick(const std::vector<cv::Rect>& parts, const std::vector<char>& taken, const cv::Size& size) {
    // Read outside the lock: the view takes the screen's own locks.
    Region now;
    // A region without width or height counts as unknown: it would overlap no part, and nothing
    // would be in view.
    const bool known = view && view(now) && now.width > 0.0 && now.height > 0.0;
    std::lock_guard<std::mutex> lock(mutex);
    if (known) last = now;
    const cv::Rect2d seen = ViewIn(size);
    const double cx = seen.x + seen.width / 2.0;
    const double cy = seen.y + seen.height / 2.0;
    int best = -1;
    bool bestInView = false;
    double bestGap = 0.0;
    double bestCentre = 0.0;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i < taken.size() && taken[i]) continue;
        const cv::Rect2d part(parts[i]);
        const bool inView = (part & seen).area() > 0.0;
        // Outside the view: how far the part is from it; inside: 0, and the centre decides.
        const double gapX = std::max({0.0, seen.x - (part.x + part.width), part.x - (seen.x + seen.width)});
        const double gapY = std::max({0.0, seen.y - (part.y + part.height), part.y - (seen.y + seen.height)});
        const double gap = std::hypot(gapX, gapY);
        const double centre = std::hypot(part.x + part.width / 2.0 - cx, part.y + part.height / 2.0 - cy);
        // Being in view is compared before the gap because a part that only touches the view has
        // gap 0 too: with a view over x 0 to 100, a part starting at 100 overlaps by no area and
        // ranks behind those that do. Full ties keep the lower index.
        const bool better = best < 0 || (inView != bestInView ? inView
                                                               : (gap != bestGap ? gap < bestGap : centre < bestCentre));
        if (!better) continue;
        best = static_cast<int>(i);
        bestInView = inView;
        bestGap = gap;
        bestCentre = centre;
    }
    // `taken` is left as it was, so the caller must mark the index before the next call or may get
    // it again.
    if (best >= 0) picked.push_back(best);
    return best;
}

bool WindowFocus::ViewNow(const cv::Size& size, cv::Rect& seen) {
    Region now;
    const bool known = view && view(now) && now.width > 0.0 && now.height > 0.0;
    std::lock_guard<std::mutex> lock(mutex);
    if (known) last = now;
    const cv::Rect2d shown = ViewIn(size);
    // Rounding outwards keeps partly shown pixels: 10.4 to 20.2 becomes 10 to 21.
    const int x0 = static_cast<int>(std::floor(shown.x));
    const int y0 = static_cast<int>(std::floor(shown.y));
    const int x1 = static_cast<int>(std::ceil(shown.x + shown.width));
    const int y1 = static_cast<int>(std::ceil(shown.y + shown.height));
    seen = cv::Rect(x0, y0, x1 - x0, y1 - y0) & cv::Rect(0, 0, size.width, size.height);
    return seen.area() > 0;
}

bool WindowFocus::InView(const cv::Rect& part, const cv::Size& size) const {
    std::lock_guard<std::mutex> lock(mutex);
    return (cv::Rect2d(part) & ViewIn(size)).area() > 0.0;
}

// Runs without the mutex, which is not recursive, so the listener may call back into this object.
void WindowFocus::Finish(const cv::Mat& picture, const cv::Rect& written, bool inView) const {
    if (finished) finished(picture, written, inView);
}

std::vector<int> WindowFocus::Picked() const {
    std::lock_guard<std::mutex> lock(mutex);
    return picked;
}
