#pragma once

// A colour of four floats, each 0 to 1. A negative component stands for "no colour" where a colour is
// optional.
struct ColorRGBA {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    bool IsNone() const { return r < 0.0f || g < 0.0f || b < 0.0f || a < 0.0f; }
};
