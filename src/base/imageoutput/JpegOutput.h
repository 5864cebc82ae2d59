#pragma once
// JPEG writer on libjpeg-turbo: a JFIF header of libjpeg's defaults, the EXIF block (when given)
// in an APP1 segment right after it, the ICC profile (when given) in APP2 segments, and the
// pixels, in one pass; pixels with alpha are laid over white. The resolution and the rest of the
// metadata travel in the EXIF block, so the finished file is never rewritten.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "src/base/imageoutput/ImageOutput.h"
#include "src/base/imageoutput/OutputStream.h"

class JpegOutput : public ImageOutput {
public:
    JpegOutput() = default;
    ~JpegOutput() override;
    JpegOutput(const JpegOutput&) = delete;
    JpegOutput& operator=(const JpegOutput&) = delete;

    bool open(const std::string& path) override;
    bool openNew(const std::string& path, bool* taken = nullptr) override;
    bool openDescriptor(int fd) override;
    bool cvColorCon(const uint8_t* pixels, const int& width, const int& height,
                    const bool& hasAlpha) override;
    bool close() override;

    // Quality 1..100.
    void setQuality(int quality) { mQuality = quality; }
    // A TIFF-structured EXIF block (ExifMetaData::encodeBlock) written as the "Exif" APP1 segment;
    // empty writes none. A block larger than one segment holds (65527 bytes) is left out with a
    // warning: the picture is written without it.
    void setExif(std::vector<uint8_t> block);
    // The largest block one APP1 segment holds.
    static constexpr size_t kMaxExifBlock = 65527;
    // An ICC profile written as "ICC_PROFILE" APP2 segments after the EXIF one, when it describes the
    // file's samples (OutputIccProfile::Refusal, asked at the write); else, or beyond the 255
    // segments a profile may take, the picture is written without it and a warning. Empty writes none.
    void setIccProfile(std::vector<uint8_t> profile) { mIccProfile = std::move(profile); }
    // The largest profile 255 APP2 segments hold.
    static constexpr size_t kMaxIccProfile = 255 * size_t{65519};
    // Chooses the file's colour space from the source's FFmpeg pixel format: grey sources give a
    // one-component file, every other source YCbCr.
    void AVPixelFormatToJpegPixelFormat(const int& avPixelFormat);

    int quality() const { return mQuality; }
    J_COLOR_SPACE colorSpace() const { return mColorSpace; }

    // libjpeg's error exit: logs and leaves the write in progress at once.
    static void jpegError(j_common_ptr cinfo);

private:
    bool openWith(const std::string& path, int flags, bool* taken);
    // Whether the profile set goes into this file; logs why not.
    bool IccProfileFits() const;

    OutputStream mStream;
    int mQuality = 100;
    J_COLOR_SPACE mColorSpace = JCS_RGB;
    std::vector<uint8_t> mExifSegment;  // "Exif\0\0" and the block, or empty
    std::vector<uint8_t> mIccProfile;
};
