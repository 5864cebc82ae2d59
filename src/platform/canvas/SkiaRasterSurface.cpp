/*
 * Holds one in-memory picture and the painter that draws on it. Create makes the picture, Canvas
 * opens the painter on first use and hands out the same one afterwards, and SavePng consumes both,
 * so another Create is needed before drawing again.
 */
#include "src/platform/canvas/SkiaRasterSurface.h"

#include <algorithm>

#include <QPainter>

SkiaRasterSurface::SkiaRasterSurface() = default;

SkiaRasterSurface::~SkiaRasterSurface() {
    if (mPainter && mPainter->isActive()) mPainter->end();
}

bool SkiaRasterSurface::Create(int width, int height) {
    // The painter points at the image, so it goes first.
    mPainter.reset();
    mImage.reset();
    mWidth = width;
    mHeight = height;
    if (width <= 0 || height <= 0) return false;
    auto image = std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image->isNull()) return false;
    image->fill(Qt::transparent);
    mImage = std::move(image);
    return true;
}

QPainter* SkiaRasterSurface::Canvas() {
    if (!mImage) return nullptr;
    if (!mPainter) {
        mPainter = std::make_unique<QPainter>(mImage.get());
        mPainter->setRenderHint(QPainter::Antialiasing, true);
    }
    return mPainter.get();
}

bool SkiaRasterSurface::SavePng(const std::string& path) {
    if (!mImage || path.empty()) return false;
    // The painter is closed before the pixels are taken and their image is released.
    if (mPainter) {
        mPainter->end();
        mPainter.reset();
    }
    const QImage snapshot = *mImage;
    mImage.reset();
    // For 1000 by 500, s is the smaller of 2.5 and 5, so the PNG is 400 by 200. A picture below
    // 200 pixels is enlarged.
    const float s = static_cast<float>(std::min(mHeight / 200.0, mWidth / 200.0));
    const int width = static_cast<int>(mWidth / s);
    const int height = static_cast<int>(mHeight / s);
    if (width <= 0 || height <= 0) return false;
    const QImage scaled = snapshot.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return scaled.save(QString::fromStdString(path), "PNG");
}
