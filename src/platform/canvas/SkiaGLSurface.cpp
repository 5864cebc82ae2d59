/*
 * Moves a frame buffer's pixels through a QImage so that QPainter can draw on them. A successful
 * Begin leaves both a painter and the name of the attached texture, and End needs the two of them
 * before it uploads anything. After a failed Begin, End skips the upload and still restores the GL
 * state. PixelStore brackets both transfers, and LayoutOf gives them the same image format and GL
 * type.
 */
#include "src/platform/canvas/SkiaGLSurface.h"

#include <QPainter>

#include "src/platform/egl/GLApi.h"
#include "src/foundation/log/CLog.h"

namespace {

struct PixelLayout {
    QImage::Format image;
    GLenum type;
};

// Pairs a format index with a QImage format and the GL component type that has the same memory
// layout, so pixels move without a conversion of their own. False for an unknown index, with the
// layout untouched.
bool LayoutOf(int formatIndex, PixelLayout& layout) {
    switch (formatIndex) {
        case SkiaGLSurface::kFormatRgba8:
        // RGB10_A2 goes through 8 bits per channel as well; GL converts on the way out and back
        // in, so colours keep 8-bit precision.
        case SkiaGLSurface::kFormatRgb10A2:
            layout = {QImage::Format_RGBA8888_Premultiplied, GL_UNSIGNED_BYTE};
            return true;
        case SkiaGLSurface::kFormatRgba16F:
            layout = {QImage::Format_RGBA16FPx4_Premultiplied, GL_HALF_FLOAT};
            return true;
        case SkiaGLSurface::kFormatRgba32F:
            layout = {QImage::Format_RGBA32FPx4_Premultiplied, GL_FLOAT};
            return true;
        default:
            return false;
    }
}

// Pixel store state that the read-back and upload set to tight rows and then put back.
struct PixelStore {
    GLint packAlignment = 4, unpackAlignment = 4, packRowLength = 0, unpackRowLength = 0;
    void Save() {
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
        glGetIntegerv(GL_PACK_ROW_LENGTH, &packRowLength);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength);
        // The pixels used here take 4, 8 or 16 bytes, so tight rows already end on a 4-byte
        // boundary, as QImage's lines do. A row length of 0 means the width of the transfer
        // itself.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    void Restore() const {
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
        glPixelStorei(GL_PACK_ROW_LENGTH, packRowLength);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
    }
};

}  // namespace

SkiaGLSurface::SkiaGLSurface() = default;

SkiaGLSurface::~SkiaGLSurface() {
    if (mPainter && mPainter->isActive()) mPainter->end();
}

bool SkiaGLSurface::Begin(unsigned framebufferId, int width, int height, int formatIndex) {
    mSaved.Save();
    // Cleared before any early return, so that End after a failed Begin has no texture to upload
    // to.
    mTexture = 0;
    if (mFailNext) {
        mFailNext = false;
        return false;
    }
    PixelLayout layout{};
    if (width <= 0 || height <= 0 || framebufferId == 0 || !LayoutOf(formatIndex, layout)) {
        CLogLog1(1, "SkiaGLSurface", __LINE__, "SkSurface::MakeRenderTarget returned null\n");
        return false;
    }
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    GLint attachmentType = GL_NONE, texture = 0;
    // Only the frame buffer already bound for drawing is accepted; nothing is bound here on the
    // caller's behalf.
    if (static_cast<unsigned>(bound) == framebufferId &&
        glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &attachmentType);
        // End writes through the texture's name, so a renderbuffer attachment leaves texture at 0
        // and is refused below.
        if (attachmentType == GL_TEXTURE)
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
    }
    if (texture == 0) {
        CLogLog1(1, "SkiaGLSurface", __LINE__, "SkSurface::MakeRenderTarget returned null\n");
        return false;
    }
    QImage bottomUp(width, height, layout.image);
    if (bottomUp.isNull()) return false;
    PixelStore store;
    store.Save();
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, layout.type, bottomUp.bits());
    store.Restore();
    if (glGetError() != GL_NO_ERROR) return false;
    // Frame buffer rows run up, image rows run down: the canvas's top-left is the picture's.
    mImage = bottomUp.mirrored(false, true);
    mTexture = static_cast<unsigned>(texture);
    mFormatIndex = formatIndex;
    // The painter draws straight into mImage, so the image must stay in place until End has closed
    // the painter.
    mPainter = std::make_unique<QPainter>(&mImage);
    mPainter->setRenderHint(QPainter::Antialiasing, true);
    return true;
}

QPainter* SkiaGLSurface::Canvas() const {
    return mPainter && mPainter->isActive() ? mPainter.get() : nullptr;
}

void SkiaGLSurface::End() {
    if (mPainter) {
        // Painting has to be finished before the image is mirrored and uploaded.
        if (mPainter->isActive()) mPainter->end();
        mPainter.reset();
        PixelLayout layout{};
        // The layout is looked up again from the stored index, and the format comparison makes
        // sure the GL type still describes the image's memory.
        if (mTexture != 0 && LayoutOf(mFormatIndex, layout) && mImage.format() == layout.image) {
            const QImage bottomUp = mImage.mirrored(false, true);
            GLint previous = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
            PixelStore store;
            store.Save();
            glBindTexture(GL_TEXTURE_2D, mTexture);
            // Replaces the pixels of level 0 in place; the texture keeps its storage and stays
            // attached to the frame buffer.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, bottomUp.width(), bottomUp.height(), GL_RGBA, layout.type,
                            bottomUp.constBits());
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
            store.Restore();
        }
    }
    mTexture = 0;
    mSaved.Restore();
    // A bound sampler object overrides a texture's own filter and wrap settings, so later drawing
    // that relies on those needs the units free.
    for (GLuint unit = 0; unit < 16; ++unit) glBindSampler(unit, 0);
}
