#pragma once
// The largest picture any decoder delivers, in pixels. Every decoder reads the size from the
// header first and refuses a larger picture before decoding it: a few hundred bytes of header can
// otherwise claim gigabytes of pixels. About what comparable tools allow (PIL stops at about 179
// megapixels); sides above the texture limit are refused at import anyway.

#include <cstdint>
#include <string>

class PixelBudget {
public:
    static constexpr int64_t kMaxPixels = 200'000'000;

    // Whether a picture of this size may be decoded (both sides positive, at most kMaxPixels).
    static bool Fits(int64_t width, int64_t height);
    // Throws PictureRefusal (TooLarge) naming the size when the picture is above the budget; a
    // side of 0 or less passes (the decoder refuses such pictures itself).
    static void Check(int64_t width, int64_t height, const std::string& path);
    // What the import report says after "Too large: ": "30000 x 30000 (limit 200 megapixels)".
    static std::string Describe(int64_t width, int64_t height);
};
