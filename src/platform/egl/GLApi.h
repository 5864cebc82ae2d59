#pragma once

// The one way GL is included in this tree: the core-profile declarations, with prototypes, resolved by
// the system's GL dispatch library (libOpenGL). Never mix with <GL/gl.h>.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
