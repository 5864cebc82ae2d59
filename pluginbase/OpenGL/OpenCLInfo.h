#pragma once

// The painter's record of an OpenCL context shared with its GL context: every flag false and no
// context until the OpenCL interop fills it.
struct OpenCLInfo {
    bool initialized = false;
    bool available = false;
    bool interop = false;
    void* context = nullptr;
};
