#pragma once
// One frame's drawing canvas over the bound GL frame buffer. Begin saves the GL state and reads the
// frame buffer's colour attachment into an image (top row first, premultiplied), on which the
// caller paints with QPainter; End uploads the image back into the attachment, restores the saved
// state and unbinds the samplers of texture units 0 to 15. Since the painting starts from the
// frame buffer's own pixels, blend modes such as destination-over see what is already there.
// Needs a current GL context on the calling thread.

#include <memory>

#include <QImage>

#include "src/platform/canvas/SavedGLState.h"

class QPainter;

class SkiaGLSurface {
public:
    // Format indices: 0 RGBA8, 1 RGB10_A2, 2 RGBA16F, 3 RGBA32F.
    static constexpr int kFormatRgba8 = 0;
    static constexpr int kFormatRgb10A2 = 1;
    static constexpr int kFormatRgba16F = 2;
    static constexpr int kFormatRgba32F = 3;

    SkiaGLSurface();
    ~SkiaGLSurface();
    SkiaGLSurface(const SkiaGLSurface&) = delete;
    SkiaGLSurface& operator=(const SkiaGLSurface&) = delete;

    // False when the size is empty, the format index unknown, the frame buffer is not the bound,
    // complete one with a texture attached, or the read-back fails. The state is saved first in
    // every case, so End always has something to restore.
    bool Begin(unsigned framebufferId, int width, int height, int formatIndex);
    // The canvas between a successful Begin and End, else null.
    QPainter* Canvas() const;
    // Always called after Begin, whatever it answered.
    void End();

    const SavedGLState& SavedState() const { return mSaved; }
    // The last frame's image (top row first), for inspection.
    const QImage& Image() const { return mImage; }

    // Makes the next Begin fail after saving the state (for tests of the failure path).
    void FailNextBeginForTest() { mFailNext = true; }

private:
    SavedGLState mSaved;
    QImage mImage;
    std::unique_ptr<QPainter> mPainter;
    unsigned mTexture = 0;
    int mFormatIndex = 0;
    bool mFailNext = false;
};
