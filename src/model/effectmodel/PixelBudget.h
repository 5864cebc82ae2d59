#pragma once
// The largest picture any decoder delivers, in pixels. Every decoder reads the size from the
// header first and refuses a larger picture before decoding it: a few hundred bytes of header can
// otherwise claim gigabytes of pixels. About what comparable tools allow (PIL stops at about 179
// megapixels). The host path (import, the tiled enhancement, export) takes any picture within the
// budget and kMaxSide a side, whatever the largest texture side; only what goes through a texture
// (the text layers) works in windows of that side.

#include <cstdint>
#include <string>

class PixelBudget {
public:
    static constexpr int64_t kMaxPixels = 200'000'000;
    // The longest side imported or made: libjpeg's (JPEG_MAX_DIMENSION), so that whatever is
    // imported or enlarged can be written in either export format.
    static constexpr int64_t kMaxSide = 65500;

    // Whether a picture of this size may be decoded (both sides positive, at most kMaxPixels).
    static bool Fits(int64_t width, int64_t height);
    // Fits, and both sides at most kMaxSide: a picture the host path can import, enlarge and write.
    static bool FitsHost(int64_t width, int64_t height);
    // The largest factor by which a width x height picture can be enlarged and still FitsHost (0
    // for a picture without area); at least 1 only for a picture that FitsHost itself.
    static double LargestFactor(int64_t width, int64_t height);
    // Throws PictureRefusal (TooLarge) naming the size when the picture is above the budget; a
    // side of 0 or less passes (the decoder refuses such pictures itself).
    static void Check(int64_t width, int64_t height, const std::string& path);
    // What the import report says after "Too large: ": "30000 x 30000 (limit 200 megapixels)".
    static std::string Describe(int64_t width, int64_t height);
};
