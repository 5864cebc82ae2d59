#pragma once
#include "tests/support/LogCapture.h"
// Fixture makers and readers for the image-output tests: synthetic pictures, JPEG and PNG files
// written and read straight through libjpeg, libpng and Exiv2, a temporary folder, log capture.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace testimg {

// A deterministic gradient picture, RGB or RGBA, rows packed.
std::vector<uint8_t> MakePixels(int width, int height, int channels);

// A JPEG written directly with libjpeg; the JFIF density is set only when writeJfif is true.
void WriteJpeg(const std::string& path, int width, int height, bool writeJfif = true, int densityUnit = 0,
               int xDensity = 1, int yDensity = 1);
// A PNG written directly with libpng, with a pHYs chunk when ppm > 0 (unit per metre or unknown).
void WritePng(const std::string& path, int width, int height, int ppm = 0, bool perMetre = true);

struct JpegInfo {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    bool jfif = false;
    int densityUnit = -1, xDensity = 0, yDensity = 0;
    std::vector<std::vector<uint16_t>> quantTables;  // every table present, 64 values each
    std::vector<uint8_t> firstRow;                   // decoded RGB or grey samples of row 0
};
JpegInfo ReadJpeg(const std::string& path);

struct PngInfo {
    bool ok = false;
    int width = 0, height = 0, colorType = -1, bitDepth = 0, channels = 0;
    bool hasPhys = false;
    uint32_t physX = 0, physY = 0;
    int physUnit = -1;
    std::vector<uint8_t> firstRow;  // raw bytes of row 0 as stored (16-bit samples big-endian)
};
PngInfo ReadPng(const std::string& path);

std::vector<uint8_t> ReadFile(const std::string& path);

// Adds a fixture EXIF block to an existing image: orientation, a thumbnail, GPS position, a
// camera model and a user comment given in Exiv2's "charset=..." text form (empty: none).
void AddFixtureExif(const std::string& path, int orientation, const std::string& comment,
                    bool bigEndian = false, bool thumbnail = true);

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    explicit TempDir(const std::string& tag);
    ~TempDir();
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string Str() const { return dir.string(); }
    std::filesystem::path dir;
};

using LogCapture = testsupport::LogCapture;

}  // namespace testimg
