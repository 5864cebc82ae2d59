#pragma once
// WebP writer on libwebp: lossy at a quality, or lossless, from 8-bit RGB or RGBA (alpha kept), with
// the EXIF block and the ICC profile in the container's "EXIF" and "ICCP" chunks (libwebpmux). The
// density travels in the EXIF block, as WebP has no field of its own. WebP holds at most 16383
// pixels a side: a larger picture is refused with a warning.

#include <cstdint>
#include <vector>

#include "src/base/imageoutput/StreamOutput.h"

class WebpOutput : public StreamOutput {
public:
    WebpOutput() : StreamOutput("WebpOutput") {}

    bool cvColorCon(const uint8_t* pixels, const int& width, const int& height,
                    const bool& hasAlpha) override;

    // Quality 1..100 of the lossy encoding (ignored when lossless).
    void setQuality(int quality) { mQuality = quality; }
    void setLossless(bool lossless) { mLossless = lossless; }
    // A TIFF-structured EXIF block (ExifMetaData::encodeBlock); empty writes none.
    void setExif(std::vector<uint8_t> block) { mExif = std::move(block); }
    // Written when it describes RGB samples (OutputIccProfile::Refusal), else left out with a warning.
    void setIccProfile(std::vector<uint8_t> profile) { mIccProfile = std::move(profile); }

    static constexpr int kMaxSide = 16383;

private:
    int mQuality = 90;
    bool mLossless = false;
    std::vector<uint8_t> mExif;
    std::vector<uint8_t> mIccProfile;
};
