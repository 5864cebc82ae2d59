#pragma once
// TIFF writer on libtiff: RGB or RGBA (unassociated alpha) at 8 or 16 bits a sample, Deflate with
// the horizontal predictor, the ICC profile in its tag, and the density in the resolution tags. The
// picture is encoded in memory, the EXIF entries are written into it there by Exiv2 (TIFF keeps its
// EXIF tags in directories of its own), and the file then goes to the disk in one go.

#include <cstdint>
#include <optional>
#include <vector>

#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/StreamOutput.h"

class TiffOutput : public StreamOutput {
public:
    TiffOutput() : StreamOutput("TiffOutput") {}

    // 8-bit rows widened (v * 257) in a file of 16 bits.
    bool cvColorCon(const uint8_t* pixels, const int& width, const int& height,
                    const bool& hasAlpha) override;
    // 16-bit samples (RGB or RGBA, rows packed, native byte order) for a file of 16 bits, written as
    // they are; fails at 8 bits.
    bool cvColorConWide(const uint16_t* pixels, int width, int height, bool hasAlpha);

    // 8 or 16; any other depth makes the write fail.
    void setBitDepth(int bitDepth) { mBitDepth = bitDepth; }
    // Value in a DpiUnit (2 inch, 3 centimetre, 4 metre, written per centimetre); others give none.
    void setResolution(int value, int unit);
    // The entries written into the file; a file they cannot be written into is written without
    // them, with a warning.
    void setExif(const ExifMetaData& exif) { mExif = exif; }
    // Written when it describes RGB samples (OutputIccProfile::Refusal), else left out with a warning.
    void setIccProfile(std::vector<uint8_t> profile) { mIccProfile = std::move(profile); }

    int bitDepth() const { return mBitDepth; }

private:
    bool encode(const void* pixels, int width, int height, bool hasAlpha, int sampleBits);

    int mBitDepth = 8;
    float mResolution = 0;  // 0: no resolution tags
    int mResolutionUnit = 0;
    std::vector<uint8_t> mIccProfile;
    std::optional<ExifMetaData> mExif;
};
