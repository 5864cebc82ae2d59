#pragma once
// The GPU vendor class of the process, taken from the GL vendor string on first use; it picks the
// vendor line of shader-effect programs.

#include <string>

class GpuVendorClass {
public:
    static constexpr int kUnknown = 0;
    static constexpr int kNvidia = 1;
    static constexpr int kAmd = 2;
    static constexpr int kIntel = 3;
    static constexpr int kAngle = 5;
    static constexpr int kOther = 6;

    // The class of a vendor string: "intel", "nvidia", "amd", "google" are tried in that order.
    static int Classify(const char* vendor);
    // The "#define GPUVender..." line of a class; empty for the other classes.
    static const char* VendorLine(int vendorClass);
    // The process's class, read from glGetString(GL_VENDOR) the first time (needs a current context).
    static int Current();
};
