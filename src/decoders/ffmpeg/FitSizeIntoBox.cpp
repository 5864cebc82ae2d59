/*
 * Shrinks a size to fit a box, keeping the aspect ratio and never enlarging. A limit of zero or
 * less leaves that side free; false means width and height are untouched.
 */
#include "src/decoders/ffmpeg/FitSizeIntoBox.h"

bool FitSizeIntoBox(int32_t maxWidth, int32_t maxHeight, int32_t& width, int32_t& height) {
    if (width <= 0 || height <= 0) return false;
    if (width == maxWidth && height == maxHeight) return false;
    const double ratio = static_cast<double>(width) / height;
    int32_t w = width;
    int32_t h = height;
    if (maxWidth > 0 && maxHeight > 0) {
        if (width <= maxWidth && height <= maxHeight) return false;
        // The relatively wider side meets its limit: 1920x1080 in 300x200 has ratio 1.78 against
        // 1.5, giving 300x168.
        if (ratio >= static_cast<double>(maxWidth) / maxHeight) {
            w = maxWidth;
            h = static_cast<int32_t>(maxWidth / ratio);
        } else {
            h = maxHeight;
            w = static_cast<int32_t>(maxHeight * ratio);
        }
    } else if (maxWidth > 0) {
        if (width <= maxWidth) return false;
        w = maxWidth;
        h = static_cast<int32_t>(maxWidth / ratio);
    } else if (maxHeight > 0) {
        if (height <= maxHeight) return false;
        h = maxHeight;
        w = static_cast<int32_t>(maxHeight * ratio);
    } else {
        return false;
    }
    // Odd results go up to even: 1000x700 in 300x200 gives 285, then 286x200.
    if (w % 2 != 0) ++w;
    if (h % 2 != 0) ++h;
    width = w;
    height = h;
    return true;
}
