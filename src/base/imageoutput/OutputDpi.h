#pragma once
// The resolution an exported picture carries: the user's DPI setting, or with "Original DPI" (a
// setting of 0 or less) the source's own: its EXIF resolution, else its JFIF or pHYs density.
// Only horizontal values are used; the setting itself is never changed.

#include <string>

class ExifMetaData;
class PngOutput;

class OutputDpi {
public:
    // For a JPEG output: the resolution goes into the EXIF block only.
    static void ApplyJpegRules(int dpi, const std::string& sourcePath, ExifMetaData& exif);
    // For a PNG output: into the EXIF block and the writer's pHYs chunk.
    static void ApplyPngRules(int dpi, const std::string& sourcePath, ExifMetaData& exif, PngOutput& writer);
};
