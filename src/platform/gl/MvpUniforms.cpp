/*
 * Uploads three 4x4 matrices to a GL program, finding each uniform by its name.
 */
#include "src/platform/gl/MvpUniforms.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

bool SetMvpUniforms(const MvpMatrices& matrices, unsigned int program) {
    if (!matrices.valid) return false;
    const struct {
        const char* name;
        const Mat4& matrix;
    } uniforms[] = {{"projection", matrices.projection}, {"view", matrices.view}, {"model", matrices.model}};
    for (const auto& uniform : uniforms) {
        // A name the program lacks gives location -1, which GL ignores without an error.
        glUniformMatrix4fv(glGetUniformLocation(program, uniform.name), 1, GL_FALSE, uniform.matrix.data());
    }
    return true;
}
