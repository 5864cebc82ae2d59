#pragma once
// Reads the pHYs density of a PNG file. Plain functions with per-call state; never throw.

#include <string>

class PngDpiInfo {
public:
    // The file starts with the 8-byte PNG signature.
    static bool isValidPng(const std::string& path);
    // True for a readable PNG; x and y receive the pHYs values only when they are in pixels per
    // metre and are left untouched otherwise.
    static bool readDpi(const std::string& path, int& x, int& y);
};
