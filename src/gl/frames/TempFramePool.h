#pragma once
// The temporary frames of one render pass: textures taken from the render device that stay alive until
// the pool is destroyed, and the copies between 8-bit host images and textures, done by drawing. Used on
// the render thread with the device's context current.

#include <memory>
#include <vector>

#include "src/gl/opengl/ImagePixelFormat.h"
#include "src/foundation/utils/PairF.h"

class GLDevice;
class Texture2D;
class VideoFrame;

class TempFramePool {
public:
    // `device` may be null: the pool then hands out nothing and copies nothing.
    explicit TempFramePool(GLDevice* device);
    // Gives every frame's texture back to the device's texture pool.
    ~TempFramePool();
    TempFramePool(const TempFramePool&) = delete;
    TempFramePool& operator=(const TempFramePool&) = delete;

    GLDevice* GetDevice() const { return mDevice; }
    // A new frame whose texture comes from the device, resized to `size` (RGBA) unless the size is
    // (0, 0); the pool keeps it alive. Empty without a device.
    std::shared_ptr<VideoFrame> CreateFrame(const PairF& size);
    // A new pooled texture; (0, 0) leaves it as the device's pool gave it. Null without a device.
    Texture2D* NewTexture(const PairF& size, ImagePixelFormat format);
    // Draws a host image of 3 (RGB) or 4 (RGBA) 8-bit channels into `target`, scaled to its size;
    // rows are taken as they come (first row at the bottom of the texture). False without a device,
    // target, pixels or for another channel count, and nothing is drawn then.
    bool Mat2GLTex(int width, int height, int channels, const void* pixels, Texture2D* target);
    // Reads `source` as packed 8-bit RGB rows (width x height x 3 bytes, bottom row first) by drawing it
    // into a temporary RGB texture first. False without a device or source.
    bool GLTex2Mat(Texture2D* source, void* pixels);
    size_t FrameCount() const { return mFrames.size(); }

private:
    // Draws `source` plane 0 over the whole frame buffer bound now with the "BaseShader" program.
    bool DrawBase(unsigned program, Texture2D* source);
    unsigned BaseProgram();

    GLDevice* mDevice;
    std::vector<std::shared_ptr<VideoFrame>> mFrames;
};
