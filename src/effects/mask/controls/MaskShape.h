#pragma once

// The working copy of a mask shape in a shape handler: centre (canvas fractions), size, angle
// (degrees), scale, the two oval flags (both the mask's oval flag) and whether the frame draws
// with full alpha.
struct MaskShape {
    float x = 0.5f;
    float y = 0.5f;
    float w = 0.0f;
    float h = 0.0f;
    float angle = 0.0f;
    float scale = 1.0f;
    bool oval1 = false;
    bool oval2 = false;
    bool fullAlpha = true;
};
