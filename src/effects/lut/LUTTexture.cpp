/*
 * Moves a LUT table from host memory into a GL texture and tells the painter how to sample it.
 * Prepare goes from file to table to texture, starting at whichever stage the LUTData has already
 * reached, so calling it again is cheap.
 */
#include "src/effects/lut/LUTTexture.h"

#include <cmath>

#include "src/platform/egl/GLApi.h"
#include "src/effects/lut/LUTReader.h"

bool LUTTexture::Prepare(const std::shared_ptr<LUTData>& lut) {
    if (!lut) return false;
    if (lut->texture != 0) return true;
    if (!lut->data && !LoadLUTData(lut)) return false;
    if (!lut->data) return false;

    // Taken after loading, because the readers set the is2D flag it depends on.
    const GLenum target = Target(*lut);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return false;
    glBindTexture(target, texture);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const int n = lut->size;
    if (lut->is2D) {
        const double entries = static_cast<double>(n) * n * n;
        // An edge of 64 gives 262144 entries and a side of 512.
        const auto side = static_cast<GLsizei>(std::floor(std::sqrt(entries)));
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB32F, side, side, 0, GL_RGB, GL_FLOAT, lut->data.get());
    } else {
        glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        glTexImage3D(GL_TEXTURE_3D, 0, GL_RGB32F, n, n, n, 0, GL_RGB, GL_FLOAT, lut->data.get());
    }
    const bool uploaded = glGetError() == GL_NO_ERROR;
    glBindTexture(target, 0);
    // The table is kept when the upload fails, so the next call tries again without reading the
    // file.
    if (!uploaded) {
        glDeleteTextures(1, &texture);
        return false;
    }
    lut->texture = texture;
    lut->data.reset();
    return true;
}

// Zeroing the name makes a second call harmless and lets a later Prepare load the file anew.
void LUTTexture::Release(LUTData& lut) {
    if (lut.texture != 0) {
        const GLuint texture = lut.texture;
        glDeleteTextures(1, &texture);
        lut.texture = 0;
    }
    lut.data.reset();
}

LUTProgramInfo LUTTexture::ProgramFor(const LUTData& lut) {
    if (lut.is2D) return {"3DLUT_SAMPLER2D", "fsrc_lut_2d"};
    if (lut.isOCIO) return {"3DLUT_OCIO", "fsrc_lut_ocio"};
    return {"3DLUT_CUBE", "fsrc_lut_cube"};
}

unsigned LUTTexture::Target(const LUTData& lut) {
    return lut.is2D ? GL_TEXTURE_2D : GL_TEXTURE_3D;
}
