/*
 * Sorts the GL vendor string into a class by substring, keeps the result for the process and maps
 * it to a preprocessor line for shader sources.
 */
#include "src/effects/mask/GpuVendorClass.h"

#include <atomic>

#include "src/platform/egl/GLApi.h"
#include "src/effects/mask/ShaderEffectSource.h"

int GpuVendorClass::Classify(const char* vendor) {
    if (!vendor) return kOther;
    // The order matters when a string holds two names: "Google Inc. (NVIDIA)" is classed as
    // Nvidia, because "google" is tried last.
    if (FindNoCase(vendor, "intel")) return kIntel;
    if (FindNoCase(vendor, "nvidia")) return kNvidia;
    if (FindNoCase(vendor, "amd")) return kAmd;
    if (FindNoCase(vendor, "google")) return kAngle;
    return kOther;
}

const char* GpuVendorClass::VendorLine(int vendorClass) {
    switch (vendorClass) {
        // The leading newline puts the directive on a line of its own, as GLSL requires.
        case kNvidia: return "\n#define GPUVenderNvidia\n";
        case kAmd: return "\n#define GPUVenderAMD\n";
        case kIntel: return "\n#define GPUVenderIntel\n";
        case kAngle: return "\n#define GPUVenderAngle\n";
        default: return "";
    }
}

int GpuVendorClass::Current() {
    // Every writer stores the same value, so a race only repeats the classification.
    static std::atomic<int> vendorClass{kUnknown};
    int value = vendorClass.load();
    if (value == kUnknown) {
        value = Classify(reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
        vendorClass.store(value);
    }
    return value;
}
