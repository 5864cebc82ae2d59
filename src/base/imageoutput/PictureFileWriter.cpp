#include "src/base/imageoutput/PictureFileWriter.h"

#include "src/base/imageoutput/ExportFile.h"
#include "src/base/imageoutput/ExportTarget.h"
#include "src/base/imageoutput/ExtraFormatOutput.h"
#include "src/base/imageoutput/JpegOutput.h"
#include "src/base/imageoutput/OutputDpi.h"
#include "src/base/imageoutput/PictureOutputThread.h"
#include "src/base/imageoutput/PinnedSource.h"
#include "src/base/imageoutput/PngOutput.h"
#include "src/foundation/utils/Logging.h"

int PictureFileWriter::Write(const Picture& picture, const std::string& source, ExportTarget& target,
                             const Hooks& hooks) const {
    const std::string path = target.Path();
    const int format = settings.format;
    if (format != 0 && format != 1 && !ExtraFormatOutput::Handles(format)) {
        LOG_WARN("PictureFileWriter: format %d is not written. dst=%s,src=%s", format, path.c_str(),
                 source.c_str());
        return SaveFailed;
    }
    // The source is held open while its metadata is read: one deleted since its picture was made
    // (which may have come from the store) is skipped and named, never written without its EXIF.
    PinnedSource pinned(source);
    if (!pinned.IsOpen()) {
        LOG_WARN("PictureFileWriter: the source %s is gone; its picture is not written", source.c_str());
        return SourceNotFound;
    }
    const std::string& metadataPath = pinned.Path();
    // Written under a temporary name, which goes with `file` unless the file takes its final name.
    ExportFile file;
    if (!file.Create(target.Folder())) {
        LOG_WARN("PictureFileWriter: no file can be made for %s. src=%s", path.c_str(), source.c_str());
        return SaveFailed;
    }
    ExifMetaData exif(metadataPath);
    exif.prepareForExport(settings.keepPrompt, picture.width, picture.height, settings.carried);
    const int fd = file.DuplicateDescriptor();
    const bool written = ExtraFormatOutput::Handles(format) ? writeExtra(picture, fd, metadataPath, exif)
                         : format == 1                      ? writePng(picture, fd, metadataPath, exif, hooks)
                                                            : writeJpeg(picture, fd, metadataPath, exif);
    if (!written) {
        LOG_WARN("PictureFileWriter: the %s write failed. dst=%s,src=%s",
                 ExtraFormatOutput::Extension(format), path.c_str(), source.c_str());
        return SaveFailed;
    }
    if (hooks.complete) hooks.complete(path);
    // A stop asked for while the file was written: the complete file does not take its name.
    if (hooks.stopped && hooks.stopped()) return UserInterrupted;
    if (!file.Commit(target, hooks.reserved)) {
        LOG_WARN("PictureFileWriter: could not give %s its name: %s", path.c_str(), file.Error().c_str());
        return SaveFailed;
    }
    return NoError;
}

bool PictureFileWriter::writeExtra(const Picture& picture, int fd, const std::string& metadataPath,
                                   ExifMetaData& exif) const {
    ExtraFormatOutput::Picture extra;
    extra.pixels = picture.pixels;
    extra.wide = picture.wide;
    extra.width = picture.width;
    extra.height = picture.height;
    extra.hasAlpha = picture.hasAlpha;
    return ExtraFormatOutput::Write(settings.format, fd, extra, settings.quality, settings.bitDepth,
                                    settings.dpi, metadataPath, exif);
}

bool PictureFileWriter::writeJpeg(const Picture& picture, int fd, const std::string& metadataPath,
                                  ExifMetaData& exif) const {
    JpegOutput jpeg;
    if (!jpeg.openDescriptor(fd)) return false;
    OutputDpi::ApplyJpegRules(settings.dpi, metadataPath, exif);
    jpeg.setQuality(settings.quality);
    jpeg.AVPixelFormatToJpegPixelFormat(picture.pixelFormat);
    // The block is written with the pixels: the finished file is never rewritten.
    jpeg.setExif(exif.encodeBlock());
    // Kept EXIF or not: the profile, read with the block, describes the pixels' colours.
    jpeg.setIccProfile(exif.iccProfile());
    const bool written = jpeg.cvColorCon(picture.pixels, picture.width, picture.height, picture.hasAlpha);
    const bool closed = jpeg.close();
    return written && closed;
}

bool PictureFileWriter::writePng(const Picture& picture, int fd, const std::string& metadataPath,
                                 ExifMetaData& exif, const Hooks& hooks) const {
    PngOutput png;
    if (!png.openDescriptor(fd)) return false;
    if (hooks.pngProgress) png.setProcessCallback(hooks.pngProgress);
    if (hooks.abandoned) png.setIsStopCallback(hooks.abandoned);
    OutputDpi::ApplyPngRules(settings.dpi, metadataPath, exif, png);
    png.setCompressLevel(settings.compressLevel);
    png.AVPixelFormatToPngPixelFormat(picture.pixelFormat);
    png.setBitDepth(settings.bitDepth);
    // The block travels in the file's eXIf chunk, written with the pixels.
    png.setExif(exif.encodeBlock());
    png.setIccProfile(exif.iccProfile());
    const bool written =
        settings.bitDepth == 16 && picture.wide
            ? png.cvColorConWide(picture.wide, picture.width, picture.height, picture.hasAlpha)
            : png.cvColorCon(picture.pixels, picture.width, picture.height, picture.hasAlpha);
    const bool closed = png.close();
    return written && closed;
}
