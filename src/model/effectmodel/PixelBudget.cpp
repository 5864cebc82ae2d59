/*
 * Compares a picture's stated size with fixed limits, without touching any pixels. Check turns a
 * failed Fits into a logged PictureRefusal worded by Describe, and LargestFactor searches for an
 * enlargement that FitsHost accepts.
 */
#include "src/model/effectmodel/PixelBudget.h"

#include "src/model/effectmodel/PictureRefusal.h"
#include "src/foundation/utils/Logging.h"

#include <algorithm>
#include <cmath>

bool PixelBudget::Fits(int64_t width, int64_t height) {
    // The bound is inclusive: 20000 x 10000 fits, 20000 x 10001 does not.
    if (width <= 0 || height <= 0) return false;
    // Sides are at most 32 bits in every format read here, so the product cannot overflow.
    return width <= kMaxPixels && height <= kMaxPixels && width * height <= kMaxPixels;
}

bool PixelBudget::FitsHost(int64_t width, int64_t height) {
    return Fits(width, height) && width <= kMaxSide && height <= kMaxSide;
}

double PixelBudget::LargestFactor(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return 0.0;
    const double w = static_cast<double>(width), h = static_cast<double>(height);
    // For 10000 x 5000 the side allows 6.55 and the area sqrt(4) = 2, so the area decides and the
    // result is 20000 x 10000.
    const double bySide = static_cast<double>(kMaxSide) / std::max(w, h);
    const double byArea = std::sqrt(static_cast<double>(kMaxPixels) / w / h);
    double factor = std::min(bySide, byArea);
    // Sides rounded up must stay within the budget: a pixel off the longer side a step.
    const double step = 1.0 / std::max(w, h);
    // Rounding up can push a side or the area just over the limit, so the rounded size is what
    // gets tested.
    while (factor > 0.0 && !FitsHost(static_cast<int64_t>(std::ceil(w * factor)),
                                     static_cast<int64_t>(std::ceil(h * factor))))
        factor -= step;
    return std::max(factor, 0.0);
}

void PixelBudget::Check(int64_t width, int64_t height, const std::string& path) {
    // Fits is also false for a side of 0 or less, so those sizes have to be let through before it
    // is asked.
    if (width <= 0 || height <= 0 || Fits(width, height)) return;
    const std::string text = Describe(width, height);
    LOG_WARN("Picture refused before decoding, %s: %s", path.c_str(), text.c_str());
    throw PictureRefusal(PictureRefusal::TooLarge, path, text, width, height);
}

std::string PixelBudget::Describe(int64_t width, int64_t height) {
    std::string text = std::to_string(width);
    text += " x ";
    text += std::to_string(height);
    text += " (limit ";
    text += std::to_string(kMaxPixels / 1'000'000);
    text += " megapixels)";
    return text;
}
