#pragma once
// A CPU canvas of a given size (premultiplied 32-bit pixels) that can be written out once as a
// small PNG whose shorter side is 200 pixels.

#include <memory>
#include <string>

#include <QImage>

class QPainter;

class SkiaRasterSurface {
public:
    SkiaRasterSurface();
    ~SkiaRasterSurface();
    SkiaRasterSurface(const SkiaRasterSurface&) = delete;
    SkiaRasterSurface& operator=(const SkiaRasterSurface&) = delete;

    // Replaces the surface with a transparent one of the size; false for an empty size.
    bool Create(int width, int height);
    // Null without a surface.
    QPainter* Canvas();
    // Scales the picture so that its shorter side is 200 pixels (nearest neighbour) and writes it as
    // PNG. The surface is gone afterwards. Nothing happens without a surface or with an empty path;
    // an unwritable path writes nothing (and answers false).
    bool SavePng(const std::string& path);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    std::unique_ptr<QImage> mImage;
    std::unique_ptr<QPainter> mPainter;
    int mWidth = 0;
    int mHeight = 0;
};
