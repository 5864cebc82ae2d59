#pragma once
// The density fields of a JPEG file's JFIF marker.

#include <string>

struct JfifDpiInfo {
    int xDensity = 0;
    int yDensity = 0;
    int densityUnit = 0;  // 0, 1 or 2 as stored in the file

    // Fills the fields from the file's JFIF marker; false (with a warning) when the file cannot be
    // read as a JPEG or has no JFIF marker. Never throws.
    bool open(const std::string& path);
};
