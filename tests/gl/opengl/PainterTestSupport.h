#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FrameBufferObject;
class GLDevice;
class Texture2D;

// Helpers of the painter tests: small textures made from host pixels, renders read back as floats or
// bytes, and images saved next to the test output when a comparison fails.
namespace paintertest {

Texture2D* MakeRgba8(GLDevice* device, int width, int height, const std::vector<uint8_t>& rgba);
// A half-float RGBA texture from float pixels (rows bottom-up, as GL stores them).
Texture2D* MakeHalfFloat(GLDevice* device, int width, int height, const std::vector<float>& rgba);
Texture2D* MakeTarget(GLDevice* device, int width, int height, bool halfFloat);

// Reads the whole of plane 0 of a render target as RGBA floats (normalised for 8-bit targets).
std::vector<float> ReadFloats(FrameBufferObject& fbo, Texture2D* target);
std::vector<uint8_t> ReadBytes(FrameBufferObject& fbo, Texture2D* target);

// Writes actual and expected RGBA images as PNG files under "failures/" in the working folder.
void SaveImages(const std::string& name, int width, int height, const std::vector<uint8_t>& actual,
                const std::vector<uint8_t>& expected);

// Draws the painter's quad with the program in use (the caller sets the uniforms and textures).
void DrawQuadWith(unsigned quadVao);

}  // namespace paintertest
