#pragma once
// JPEG writer on libjpeg-turbo: pixels only, with a JFIF header of libjpeg's defaults. The
// resolution and the rest of the metadata travel in an EXIF block added to the closed file.

#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "ImageOutput/ImageOutput.h"

class JpegOutput : public ImageOutput {
public:
    JpegOutput() = default;
    ~JpegOutput() override;
    JpegOutput(const JpegOutput&) = delete;
    JpegOutput& operator=(const JpegOutput&) = delete;

    bool open(const std::string& path) override;
    bool openNew(const std::string& path, bool* taken = nullptr) override;
    bool cvColorCon(const uint8_t* pixels, const int& width, const int& height,
                    const bool& hasAlpha) override;
    bool close() override;

    // Quality 1..100.
    void setQuality(int quality) { mQuality = quality; }
    // Chooses the file's colour space from the source's FFmpeg pixel format: grey sources give a
    // one-component file, every other source YCbCr.
    void AVPixelFormatToJpegPixelFormat(const int& avPixelFormat);

    int quality() const { return mQuality; }
    J_COLOR_SPACE colorSpace() const { return mColorSpace; }

    // libjpeg's error exit: logs and leaves the write in progress at once.
    static void jpegError(j_common_ptr cinfo);

private:
    bool openWith(const std::string& path, const char* mode, bool* taken);

    FILE* mFile = nullptr;
    int mQuality = 100;
    J_COLOR_SPACE mColorSpace = JCS_RGB;
};
