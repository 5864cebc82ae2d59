/*
 * Decides by size alone whether a picture may be decoded; Check turns a negative answer from Fits
 * into a logged PictureRefusal that uses the wording of Describe.
 */
#include "Decoder/PixelBudget.h"

#include "Decoder/PictureRefusal.h"
#include "utils/Logging.h"

bool PixelBudget::Fits(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return false;
    // Sides are at most 32 bits in every format read here, so the product cannot overflow.
    return width <= kMaxPixels && height <= kMaxPixels && width * height <= kMaxPixels;
}

void PixelBudget::Check(int64_t width, int64_t height, const std::string& path) {
    // Sides of 0 or less are tested separately because Fits rejects them too, and they must not be
    // reported as too large.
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
