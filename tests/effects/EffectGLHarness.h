#pragma once
// What the effect tests share: a Qt application made before any test, and a fixture holding a hidden
// GL device made current, the render pass's frame pool and a picture render info on them, with
// uploads of RGBA pictures into pooled frames, read-back, and PNGs of failed comparisons.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class GLDevice;
class GLEnvironment;
class TempFramePool;
class VideoFrame;
class VideoUniversalInfo;

// An 8-bit RGBA picture, row 0 at the bottom (as textures hold it).
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    RgbaPicture() = default;
    RgbaPicture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
    uint8_t* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

class EffectGLTest : public ::testing::Test {
protected:
    EffectGLTest();
    ~EffectGLTest() override;
    void SetUp() override;
    void TearDown() override;

    // A pooled frame holding the picture.
    std::shared_ptr<VideoFrame> Upload(const RgbaPicture& picture);
    // An empty pooled frame of the size (a 1 x 1 texture for size 0).
    std::shared_ptr<VideoFrame> EmptyFrame(int width, int height);
    // The frame's texture read back; empty without a texture.
    RgbaPicture ReadBack(const std::shared_ptr<VideoFrame>& frame);
    // The same as four floats a pixel, rows from the bottom (for half-float textures); empty without
    // a texture.
    std::vector<float> ReadBackFloats(const std::shared_ptr<VideoFrame>& frame);
    // Writes the picture as `name`.png into the test's output folder (build/tests/output/effects);
    // answers the path.
    std::string SavePng(const RgbaPicture& picture, const std::string& name);

    GLDevice* device = nullptr;
    std::unique_ptr<GLEnvironment> env;
    std::shared_ptr<TempFramePool> pool;
    std::shared_ptr<VideoUniversalInfo> info;
};
