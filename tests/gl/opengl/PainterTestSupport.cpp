/*
 * Builds small textures from host pixels, reads render targets back and saves pictures for the
 * painter tests. Textures come from the device's AcquireTexture and are handed to the caller, who
 * releases them. The read functions borrow the caller's frame buffer, attach the target to it and
 * unbind it again. Pixel vectors are tightly packed RGBA with the bottom row first.
 */
#include "PainterTestSupport.h"

#include <filesystem>

#include <QImage>

#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/Texture2D.h"

namespace paintertest {

namespace {
PairF Size(int w, int h) {
    return PairF(ValueKey(w), ValueKey(h));
}
}  // namespace

// The vector must hold width * height * 4 bytes; its size is not checked here.
Texture2D* MakeRgba8(GLDevice* device, int width, int height, const std::vector<uint8_t>& rgba) {
    Texture2D* t = device->AcquireTexture(Size(width, height), "test-rgba8");
    t->Create(rgba.data(), width, height, 1, ImagePixelFormat::RGBA);
    return t;
}

Texture2D* MakeHalfFloat(GLDevice* device, int width, int height, const std::vector<float>& rgba) {
    Texture2D* t = device->AcquireTexture(Size(width, height), "test-half");
    t->Resize(width, height, ImagePixelFormat::RGBA16F);
    glBindTexture(GL_TEXTURE_2D, t->GetTextureId(0));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Writes into the storage that Resize allocated, so the format stays RGBA16F and GL converts
    // the floats to halves.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // The upload went straight to GL, so the texture object has to be told that it now holds a
    // picture.
    t->SetContentValid(true);
    return t;
}

Texture2D* MakeTarget(GLDevice* device, int width, int height, bool halfFloat) {
    Texture2D* t = device->AcquireTexture(Size(width, height), "test-target");
    t->Resize(width, height, halfFloat ? ImagePixelFormat::RGBA16F : ImagePixelFormat::RGBA);
    return t;
}

std::vector<float> ReadFloats(FrameBufferObject& fbo, Texture2D* target) {
    int w = 0, h = 0;
    target->GetSize(w, h);
    // The filler makes a read that wrote nothing show up as -7 instead of a believable black.
    std::vector<float> out(static_cast<size_t>(w) * h * 4, -7.0f);
    fbo.Attach(target, 0, false, FrameBufferObject::kNoColor);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, out.data());
    fbo.Unbind(false);
    return out;
}

std::vector<uint8_t> ReadBytes(FrameBufferObject& fbo, Texture2D* target) {
    int w = 0, h = 0;
    target->GetSize(w, h);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4, 0xCD);
    fbo.Attach(target, 0, false, FrameBufferObject::kNoColor);
    // Rows in the vector have no padding. With an alignment of 8, a row of 3 pixels would take 16
    // bytes instead of 12 and shift the rows after it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    fbo.Unbind(false);
    return out;
}

void SaveImages(const std::string& name, int width, int height, const std::vector<uint8_t>& actual,
                const std::vector<uint8_t>& expected) {
    std::filesystem::create_directories("failures");
    // QImage wraps the caller's bytes without copying them; mirrored returns a flipped copy, so
    // the compared pixels stay as they are.
    auto save = [&](const std::vector<uint8_t>& pixels, const std::string& suffix) {
        // GL rows run bottom-up; the saved picture is the right way up.
        QImage image(pixels.data(), width, height, width * 4, QImage::Format_RGBA8888);
        image.mirrored(false, true).save(QString::fromStdString("failures/" + name + suffix + ".png"));
    };
    save(actual, "_actual");
    save(expected, "_expected");
}

void DrawQuadWith(unsigned quadVao) {
    glBindVertexArray(quadVao);
    // The fan makes two triangles, 0-1-2 and 0-2-3, so the four vertices must run round the
    // outline of the quad.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
}

}  // namespace paintertest
