#pragma once
// Writes one finished picture of an export as its file: under a temporary name in its target's
// folder (ExportFile), as JPEG, PNG, WebP or TIFF with the source's EXIF block, colour profile and
// density, then, once the file is complete, under the target's name, taken exclusively. A source
// gone since its picture was made gives no file: never one without its metadata. Both export roads
// write through it; what differs between them (their progress, their stop, the names their run
// holds) comes as Hooks.

#include <cstdint>
#include <functional>
#include <string>

#include "src/base/imageoutput/ExifMetaData.h"

class ExportTarget;

class PictureFileWriter {
public:
    // The export's file settings.
    struct Settings {
        int format = 0;  // 0 JPEG, 1 PNG, else ExtraFormatOutput's formats
        int quality = 100;
        int compressLevel = 9;
        int bitDepth = 8;
        int dpi = 0;
        bool keepPrompt = false;
        ExifMetaData::Carried carried = ExifMetaData::Carried::All;
    };
    // The rendered picture: 8-bit RGB or RGBA rows, packed, and the same at 16 bits when there is
    // (written by a 16-bit PNG or TIFF); the FFmpeg pixel format the writers lay the file out by.
    struct Picture {
        const uint8_t* pixels = nullptr;
        const uint16_t* wide = nullptr;
        int width = 0;
        int height = 0;
        bool hasAlpha = false;
        int pixelFormat = 0;
    };
    // What a road adds; each may be left empty.
    struct Hooks {
        // The share of a PNG's rows written, 0 to 1.
        std::function<void(double)> pngProgress;
        // Asked between a PNG's rows: true abandons the file.
        std::function<bool()> abandoned;
        // The file is complete, just before it takes its name (the path planned).
        std::function<void(const std::string&)> complete;
        // Asked once the file is complete: true (a stop) leaves it without a name.
        std::function<bool()> stopped;
        // Names the run holds for other pictures: passed over when the file takes its name.
        std::function<bool(const std::string&)> reserved;
    };

    explicit PictureFileWriter(const Settings& settings) : settings(settings) {}

    // Writes `picture` of `source` at `target`, which ends on the name the file took. The export's
    // code (PictureOutputError): NoError; SourceNotFound when the source is gone; UserInterrupted
    // after a stop; SaveFailed (logged) when the format is not written, the file cannot be made or
    // written, or takes no name. Only NoError leaves a file, and nothing of a failed one stays.
    int Write(const Picture& picture, const std::string& source, ExportTarget& target,
              const Hooks& hooks) const;

private:
    // Each format's write of the prepared metadata into the open temporary file `fd`.
    bool writeExtra(const Picture& picture, int fd, const std::string& metadataPath,
                    ExifMetaData& exif) const;
    bool writeJpeg(const Picture& picture, int fd, const std::string& metadataPath, ExifMetaData& exif) const;
    bool writePng(const Picture& picture, int fd, const std::string& metadataPath, ExifMetaData& exif,
                  const Hooks& hooks) const;

    Settings settings;
};
