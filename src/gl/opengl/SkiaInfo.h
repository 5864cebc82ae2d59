#pragma once

#include <memory>

class Texture2D;
class VectorCanvas;

// The painter's canvas record for vector drawing on a frame buffer object: the canvas layer (made on
// the first frame, kept for the painter's life), whether a frame is open on it, and the size, GL frame
// buffer and attached texture that frame was opened for (-1 and none until then).
struct SkiaInfo {
    std::shared_ptr<VectorCanvas> context;
    bool surface = false;
    int width = -1;
    int height = -1;
    int framebuffer = -1;
    Texture2D* texture = nullptr;
};
