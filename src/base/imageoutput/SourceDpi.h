#pragma once
// The density stored in a source image file, with the unit codes shared by the density readers,
// the PNG writer and the EXIF block.

#include <string>

// Unit of a density value.
enum DpiUnit : int {
    DpiUnitNone = 0,        // no density found
    DpiUnitAspect = 1,      // no absolute unit: the values give the pixel aspect only (JFIF unit 0)
    DpiUnitInch = 2,        // dots per inch (JFIF unit 1, EXIF ResolutionUnit 2, the user's setting)
    DpiUnitCentimetre = 3,  // dots per centimetre (JFIF unit 2, EXIF ResolutionUnit 3)
    DpiUnitMetre = 4,       // pixels per metre (PNG pHYs)
};

struct SourceDpi {
    int x = 0;     // horizontal density in units, 0 when the file gives none
    int y = 0;     // vertical density, 0 when the file gives none
    int unit = 0;  // a DpiUnit
};

// The JFIF density of a JPEG, else the metre-based pHYs of a PNG ({0, 0, 4} for a PNG without
// one), else {0, 0, 0}. Never throws.
SourceDpi ReadSourceDpi(const std::string& path);
