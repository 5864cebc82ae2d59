#pragma once
// The GL state a canvas surface disturbs, saved before drawing and put back afterwards: scissor
// test and box, blending with its four factors and two equations.

#include <cstdint>

struct SavedGLState {
    int32_t scissorTest = 0;
    int32_t scissorX = 0;
    int32_t scissorY = 0;
    int32_t scissorWidth = 0;
    int32_t scissorHeight = 0;
    int32_t blend = 0;
    int32_t blendSrcRgb = 0;
    int32_t blendDstRgb = 0;
    int32_t blendSrcAlpha = 0;
    int32_t blendDstAlpha = 0;
    int32_t blendEquationRgb = 0;
    int32_t blendEquationAlpha = 0;

    // Reads the twelve values from the current context.
    void Save();
    // Writes them back into the current context.
    void Restore() const;
};
