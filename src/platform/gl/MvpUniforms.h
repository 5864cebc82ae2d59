#pragma once
// Loads the matrices of ComputeMvp into a GL program. The only GL call of the foundation, kept in its
// own library so that the rest of the foundation needs no GL.

#include "src/foundation/utils/MvpMatrices.h"

// False when matrices.valid is false (nothing is set); else loads "projection", "view" and "model"
// into the given program, which must be current (glUseProgram), and returns true.
bool SetMvpUniforms(const MvpMatrices& matrices, unsigned int program);
