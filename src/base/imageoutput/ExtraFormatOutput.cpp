/*
 * Gives each export format code its file extension and writes pictures as TIFF or WebP into an
 * open descriptor. Write settles the density in exif first, then hands settings, colour profile
 * and metadata to the format's writer before any pixels go in. The descriptor is used up whatever
 * the result, so the caller must not close it again.
 */
#include "src/base/imageoutput/ExtraFormatOutput.h"

#include <unistd.h>

#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/OutputDpi.h"
#include "src/base/imageoutput/TiffOutput.h"
#include "src/base/imageoutput/WebpOutput.h"
#include "src/foundation/utils/Logging.h"

const char* ExtraFormatOutput::Extension(int format) {
    switch (format) {
        case 0:
            return ".jpeg";
        case kWebp:
        case kWebpLossless:
            return ".webp";
        case kTiff:
            return ".tif";
        default:
            return ".png";
    }
}

bool ExtraFormatOutput::Write(int format, int fd, const Picture& picture, int quality, int bitDepth, int dpi,
                              const std::string& sourcePath, ExifMetaData& exif) {
    if (!Handles(format)) {
        // No writer takes over the descriptor on this path, so it is closed here.
        if (fd >= 0) ::close(fd);
        return false;
    }
    // The density goes into the EXIF block, as for JPEG; TIFF also keeps it in its own tags.
    OutputDpi::ApplyJpegRules(dpi, sourcePath, exif);
    if (format == kTiff) {
        TiffOutput tiff;
        tiff.setBitDepth(bitDepth);
        if (exif.hasResolution()) {
            int value = 0, unit = 0;
            exif.getResolution(value, unit);
            tiff.setResolution(value, unit);
        }
        tiff.setIccProfile(exif.iccProfile());
        tiff.setExif(exif);
        if (!tiff.openDescriptor(fd)) return false;
        // The 16-bit road needs both the depth and the wide samples; with picture.wide null the
        // 8-bit pixels are passed instead.
        const bool written = bitDepth == 16 && picture.wide
                                 ? tiff.cvColorConWide(picture.wide, picture.width, picture.height, picture.hasAlpha)
                                 : tiff.cvColorCon(picture.pixels, picture.width, picture.height, picture.hasAlpha);
        // Kept in its own statement because "written && tiff.close()" would skip the close after a
        // failed write. A failed close counts as a failed export too.
        const bool closed = tiff.close();
        return written && closed;
    }
    WebpOutput webp;
    webp.setLossless(format == kWebpLossless);
    webp.setQuality(quality);
    webp.setExif(exif.encodeBlock());
    webp.setIccProfile(exif.iccProfile());
    if (!webp.openDescriptor(fd)) return false;
    const bool written = webp.cvColorCon(picture.pixels, picture.width, picture.height, picture.hasAlpha);
    const bool closed = webp.close();
    return written && closed;
}
