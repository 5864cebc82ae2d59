#pragma once

// The painter's canvas record for vector drawing on a frame buffer object: empty (no context, no
// surface, sizes and frame buffer -1) until the canvas drawing fills it.
struct SkiaInfo {
    void* context = nullptr;
    void* surface = nullptr;
    int width = -1;
    int height = -1;
    int framebuffer = -1;
    void* texture = nullptr;
};
