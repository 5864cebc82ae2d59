#pragma once
// The export's writing of the formats beside JPEG and PNG: WebP (lossy at the export's quality, or
// lossless) and TIFF (8 or 16 bits a sample), with the metadata every export carries: the EXIF
// block as the export prepared it (the density in it, and for TIFF in the resolution tags as
// well) and the source's colour profile. Both export roads write them through here.

#include <cstdint>
#include <string>

class ExifMetaData;

class ExtraFormatOutput {
public:
    // The export format codes after JPEG (0) and PNG (1).
    static constexpr int kWebp = 2;
    static constexpr int kWebpLossless = 3;
    static constexpr int kTiff = 4;

    static bool Handles(int format) { return format == kWebp || format == kWebpLossless || format == kTiff; }
    // The file name extension of an export format code (JPEG and PNG included).
    static const char* Extension(int format);

    struct Picture {
        const uint8_t* pixels = nullptr;  // 8-bit RGB or RGBA, rows packed
        const uint16_t* wide = nullptr;   // the same at 16 bits, or null
        int width = 0;
        int height = 0;
        bool hasAlpha = false;
    };
    // Writes the picture into `fd` (an export's temporary file, taken and closed here). `exif` is
    // prepared for the export; `dpi` and `sourcePath` give the density (OutputDpi's rules); the
    // bit depth applies to TIFF (16 writes `wide` when given). False, logged, on failure.
    static bool Write(int format, int fd, const Picture& picture, int quality, int bitDepth, int dpi,
                      const std::string& sourcePath, ExifMetaData& exif);
};
