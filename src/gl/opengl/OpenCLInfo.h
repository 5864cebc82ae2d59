#pragma once

#include <memory>

#include "src/gl/opengl/OpenCLRuntime.h"

// The painter's record of an OpenCL context shared with its GL context: what OpenCV reported on the one
// attempt, and the shared context kept for the painter's life.
struct OpenCLInfo {
    bool tried = false;
    bool haveOpenCL = false;
    bool useOpenCL = false;
    bool haveAmdBlas = false;
    bool haveAmdFft = false;
    std::shared_ptr<OpenCLContextHandle> context;

    ~OpenCLInfo() {
        if (tried && haveOpenCL && useOpenCL && context) context->Release();
    }
};
