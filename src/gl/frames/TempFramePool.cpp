/*
 * Hands out textures for one render pass and copies pictures between host memory and textures by
 * drawing a textured quad. CreateFrame and NewTexture both wrap an acquired texture in a
 * VideoFrame and store it in mFrames, which keeps it alive until the pool goes. Mat2GLTex and
 * GLTex2Mat take their intermediate texture from NewTexture, then bind the painter's frame buffer,
 * draw through DrawBase and unbind it.
 */
#include "src/gl/frames/TempFramePool.h"

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/opengl/Texture2D.h"

TempFramePool::TempFramePool(GLDevice* device) : mDevice(device) {}

TempFramePool::~TempFramePool() {
    // Each frame gives its texture back to the device's pool when it goes.
    mFrames.clear();
}

std::shared_ptr<VideoFrame> TempFramePool::CreateFrame(const PairF& size) {
    if (!mDevice) return nullptr;
    auto frame = std::make_shared<VideoFrame>();
    Texture2D* texture = mDevice->AcquireTexture(size, "");
    frame->SetTexture(texture);
    const int width = size.x.ToInt();
    const int height = size.y.ToInt();
    // Only (0, 0) skips this. If 640 x 360 is asked for and the acquired texture is 1280 x 720, it
    // is resized; one that is already 640 x 360 is left alone.
    if (texture && (width != 0 || height != 0)) {
        int w = 0, h = 0;
        texture->GetSize(w, h);
        if (w != width || h != height) texture->Resize(width, height, ImagePixelFormat::RGBA);
    }
    mFrames.push_back(frame);
    return frame;
}

// The returned pointer is borrowed: the frame in mFrames holds the texture, so the caller must not
// release it or use it after the pool is destroyed.
Texture2D* TempFramePool::NewTexture(const PairF& size, ImagePixelFormat format) {
    if (!mDevice) return nullptr;
    auto frame = std::make_shared<VideoFrame>();
    Texture2D* texture = mDevice->AcquireTexture(size, "");
    frame->SetTexture(texture);
    if (texture && (size.x != ValueKey(0) || size.y != ValueKey(0)))
        texture->Resize(size.x.ToInt(), size.y.ToInt(), format);
    mFrames.push_back(frame);
    return texture;
}

unsigned TempFramePool::BaseProgram() {
    GLPainter* painter = mDevice->GetPainter();
    if (!painter) return 0;
    return painter->GetProgram("BaseShader", "vsrc_tex", ShaderSources::Find("vsrc_tex"), "fsrc_tex",
                               ShaderSources::Find("fsrc_tex"));
}

bool TempFramePool::DrawBase(unsigned program, Texture2D* source) {
    GLPainter* painter = mDevice->GetPainter();
    glUseProgram(program);
    // The sampler reads texture unit 0, the unit the source is bound to below. glUniform1i acts on
    // the program in use, so glUseProgram has to come first.
    glUniform1i(glGetUniformLocation(program, "TexSrc"), 0);
    glActiveTexture(GL_TEXTURE0);
    source->BindPlane(0, GL_TEXTURE_2D);
    glBindVertexArray(painter->GetQuadVao());
    // Four vertices drawn as a fan make two triangles, 0-1-2 and 0-2-3.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
    return true;
}

bool TempFramePool::Mat2GLTex(int width, int height, int channels, const void* pixels, Texture2D* target) {
    if (!mDevice || !target || !pixels || width <= 0 || height <= 0) return false;
    // Other channel counts have no texture layout here; drawing an unfilled texture would pass off
    // stale pixels as the picture.
    if (channels != 3 && channels != 4) return false;
    GLPainter* painter = mDevice->GetPainter();
    FrameBufferObject* fbo = painter ? painter->GetFrameBuffer() : nullptr;
    if (!fbo) return false;
    Texture2D* upload = NewTexture(PairF(ValueKey(0), ValueKey(0)), ImagePixelFormat::RGBA);
    if (!upload) return false;
    upload->Create(pixels, width, height, 1,
                   channels == 3 ? ImagePixelFormat::RGB24 : ImagePixelFormat::RGBA);
    // The draw reads the upload at once.
    glFinish();
    const unsigned program = BaseProgram();
    // With program 0 the test stops before BindClear, so the target is neither bound nor cleared.
    if (!program || !fbo->BindClear(target, false)) return false;
    DrawBase(program, upload);
    fbo->Unbind(true);
    return true;
}

bool TempFramePool::GLTex2Mat(Texture2D* source, void* pixels) {
    if (!mDevice || !source || !pixels) return false;
    GLPainter* painter = mDevice->GetPainter();
    FrameBufferObject* fbo = painter ? painter->GetFrameBuffer() : nullptr;
    if (!fbo) return false;
    int width = 0, height = 0;
    source->GetSize(width, height);
    if (width <= 0 || height <= 0) return false;
    Texture2D* rgb = NewTexture(PairF(ValueKey(0), ValueKey(0)), ImagePixelFormat::RGBA);
    if (!rgb) return false;
    // Sized like the source, so the draw does not scale, and in RGB24, so alpha is dropped before
    // the export.
    rgb->Resize(width, height, ImagePixelFormat::RGB24);
    const unsigned program = BaseProgram();
    if (!program || !fbo->BindClear(rgb, true)) return false;
    DrawBase(program, source);
    rgb->Export(pixels, 0, 1);
    fbo->Unbind(true);
    return true;
}
