/*
 * Settles one density per export and stores it in the EXIF object, for PNG in the writer too, so
 * it must run before encodeBlock and the pixel write.
 */
#include "src/base/imageoutput/OutputDpi.h"

#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/PngOutput.h"
#include "src/base/imageoutput/SourceDpi.h"

void OutputDpi::ApplyJpegRules(int dpi, const std::string& sourcePath, ExifMetaData& exif) {
    if (dpi > 0) {
        exif.setResolution(dpi, DpiUnitInch);
        return;
    }
    // The EXIF object already holds a resolution, which the block will carry unchanged.
    if (exif.hasResolution()) return;
    const SourceDpi source = ReadSourceDpi(sourcePath);
    exif.setResolution(source.x, source.unit);
}

void OutputDpi::ApplyPngRules(int dpi, const std::string& sourcePath, ExifMetaData& exif, PngOutput& writer) {
    if (dpi > 0) {
        exif.setResolution(dpi, DpiUnitInch);
        writer.setResolution(dpi, DpiUnitInch);
        return;
    }
    // Unlike for JPEG, the value is still copied, unit included, so pHYs agrees with the EXIF
    // block.
    if (exif.hasResolution()) {
        int value = 0;
        int unit = 0;
        exif.getResolution(value, unit);
        writer.setResolution(value, unit);
        return;
    }
    const SourceDpi source = ReadSourceDpi(sourcePath);
    exif.setResolution(source.x, source.unit);
    writer.setResolution(source.x, source.unit);
}
