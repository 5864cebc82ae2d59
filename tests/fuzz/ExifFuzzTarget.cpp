// Fuzz entry of EXIF reading and the export edits: the input is a source picture file. Its EXIF block
// is read, given the edits every export makes (prompt, orientation, thumbnail, pixel size, the density
// rules of JPEG and PNG output), encoded as a PNG block and written into a clean JPEG the entry made,
// which must still read back; its ICC profile is read from memory too. No operation may throw or crash.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/JpegOutput.h"
#include "src/base/imageoutput/OutputDpi.h"
#include "src/base/imageoutput/PngOutput.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEntry = "fuzz_exif";

// An 8 x 8 JPEG without EXIF, made once: the export's output file.
const std::vector<uint8_t>& CleanJpeg(const fs::path& folder) {
    static const std::vector<uint8_t> bytes = [&] {
        const fs::path path = folder / "clean.jpg";
        std::vector<uint8_t> pixels(8 * 8 * 3, 0);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 5);
        JpegOutput writer;
        const int side = 8;
        const bool hasAlpha = false;
        fuzzsupport::Require(writer.open(path.string()) && writer.cvColorCon(pixels.data(), side, side, hasAlpha) &&
                                 writer.close(),
                             kEntry, "the clean JPEG can be written");
        return fuzzsupport::ReadFile(path);
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::QuietLog();
    fuzzsupport::ScratchFolder scratch("pm-fuzz-exif");
    const fs::path source = scratch.Path() / "source";
    fuzzsupport::WriteFile(source, data, size);

    ExifMetaData exif(source.string());
    (void)exif.getExifUserCommentString();
    (void)exif.getOrientation();
    (void)exif.getExifData();
    int value = 0, unit = 0;
    if (exif.hasResolution()) exif.getResolution(value, unit);
    const bool keepPrompt = size % 2 == 0;
    const int width = size > 0 ? data[0] + 1 : 1;
    const int height = size > 1 ? data[1] + 1 : 1;

    ExifMetaData jpegExif(exif);
    jpegExif.prepareForExport(keepPrompt, width, height);
    OutputDpi::ApplyJpegRules(0, source.string(), jpegExif);
    ExifMetaData pngExif = jpegExif;
    PngOutput pngWriter;
    OutputDpi::ApplyPngRules(size % 3 == 0 ? 300 : 0, source.string(), pngExif, pngWriter);
    (void)pngExif.encodeBlock();

    const std::vector<uint8_t>& clean = CleanJpeg(scratch.Path());
    const fs::path output = scratch.Path() / "output.jpg";
    fuzzsupport::WriteFile(output, clean.data(), clean.size());
    if (ExifMetaData::writeExifMetaData(output.string(), jpegExif)) {
        // What was written reads back as a picture with an EXIF block of the export's edits.
        const ExifMetaData written(output.string());
        fuzzsupport::Require(written.getOrientation() == 0, kEntry, "the written orientation is reset");
    }
    // The source itself rewritten, as a file whose blocks are whatever the input holds.
    (void)ExifMetaData::writeExifMetaData(source.string(), jpegExif);

    (void)ExifMetaData::readIccProfile(data, size, "fuzz");
    return 0;
}
