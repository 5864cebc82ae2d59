#pragma once

#include <memory>
#include <string>

#include <QFont>

// A typeface of the canvas layer: a family with weight (100-900), width (1-9, 5 normal) and slant,
// resolved through fontconfig when a QFont is made from it.
struct CanvasFont {
    std::string family;
    int weight = 400;
    int width = 5;
    bool italic = false;

    // The application's default face.
    static std::shared_ptr<CanvasFont> Default();
    static std::shared_ptr<CanvasFont> FromFamily(const std::string& family, int weight = 400, int width = 5,
                                                  bool italic = false);
    // The face at a pixel size (sizes of 0 or less give an empty, zero-size font).
    QFont ToQFont(double pixelSize) const;
};
