#pragma once
// The GPU form of a LUT table: the texture it is uploaded to and the program that samples it. Every
// call needs a context of the shared GL context current on the calling thread.

#include <memory>

#include "src/effects/lut/LUTData.h"

// The program of a table's kind: its name in the painter and its fragment shader.
struct LUTProgramInfo {
    const char* program;
    const char* fragmentShader;
};

class LUTTexture {
public:
    // True when the table has a texture, loading the file first when it has no table yet. A LUT
    // image goes to a square 2-D texture of side floor(sqrt(N^3)); any other table to an N^3 3-D
    // texture, red along x, green along y, blue along z; both RGB32F, linear, clamped to the edge.
    // The host table is dropped once uploaded: the texture is the only copy drawing needs.
    static bool Prepare(const std::shared_ptr<LUTData>& lut);
    // Deletes the texture (a context of its share group must be current) and drops the table.
    static void Release(LUTData& lut);
    static LUTProgramInfo ProgramFor(const LUTData& lut);
    // GL_TEXTURE_2D for a LUT image's table, else GL_TEXTURE_3D.
    static unsigned Target(const LUTData& lut);
};
