#pragma once
// The colour space a PNG file states with its gAMA and cHRM chunks instead of an ICC profile, made
// into one: the exports carry ICC profiles only, so a picture described by those chunks alone would
// otherwise leave untagged and be shown as sRGB.

#include <cstdint>
#include <string>
#include <vector>

class PngColourChunks {
public:
    // The white point and primaries of cHRM, as CIE xy chromaticities.
    struct Chromaticities {
        double whiteX, whiteY, redX, redY, greenX, greenY, blueX, blueY;
    };

    // The profile for the PNG at `path`: empty when the file is no PNG, has an iCCP or sRGB chunk,
    // no gAMA chunk, values no colour space has, or states sRGB's own values (untagged already
    // means sRGB). Reads the chunks before the image data only.
    static std::vector<uint8_t> ProfileOfFile(const std::string& path);
    // The same for the file's first bytes (enough to reach its first IDAT chunk).
    static std::vector<uint8_t> ProfileOf(const uint8_t* data, size_t size);

    // A version 2 display profile of RGB samples (`grey` false) or grey ones: the samples decode to
    // light as value ^ `exponent` (gAMA's file gamma is 1 / exponent); the colorants are the
    // primaries' adapted to D50 by Bradford, as ICC profiles hold them.
    static std::vector<uint8_t> MakeProfile(double exponent, const Chromaticities& colour, bool grey);
};
