#pragma once

#include <functional>
#include <vector>

#include <QImage>
#include <QRectF>

class QPainter;

// 2-D vector drawing over a GL frame buffer: each call paints with QPainter into the transparent region
// of a premultiplied image of the target's size, then uploads that region mirrored (image rows run
// down, frame buffer rows run up) and composites it over the frame buffer with premultiplied blending.
// Drawing order with other GL drawing therefore holds call by call. Needs a current GL context for
// Begin and every Draw; GL blending is left disabled after each call.
class VectorCanvas {
public:
    VectorCanvas() = default;
    ~VectorCanvas();
    VectorCanvas(const VectorCanvas&) = delete;
    VectorCanvas& operator=(const VectorCanvas&) = delete;

    // Targets the GL frame buffer of that size; false when the GL objects cannot be made or the size
    // is empty.
    bool Begin(unsigned framebuffer, int width, int height);
    void End() { mActive = false; }
    bool IsActive() const { return mActive; }
    int Width() const { return mImage.width(); }
    int Height() const { return mImage.height(); }

    // Paints within bounds (canvas pixels, y down; grown by a pixel for anti-aliasing) and composites
    // that region. False outside Begin/End.
    bool Draw(const QRectF& bounds, const std::function<void(QPainter&)>& paint);

    // The image as the last call left it, for inspection.
    const QImage& Image() const { return mImage; }

private:
    bool MakeGLObjects();
    std::vector<QRect> InkedRuns(const QRect& region) const;
    void Composite(const std::vector<QRect>& regions);

    static constexpr int kTile = 32;

    QImage mImage;
    // What the last call left in the image.
    std::vector<QRect> mInked;
    bool mActive = false;
    unsigned mFramebuffer = 0;
    unsigned mProgram = 0;
    unsigned mVao = 0;
    unsigned mTexture = 0;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
};
