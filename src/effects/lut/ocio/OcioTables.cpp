// The LUT effect's OpenColorIO work, in a module of its own that the effect loads with the first LUT
// it reads through OpenColorIO (OCIOConfig), so that OpenColorIO and the libraries it brings never
// load with the program. A C interface: no OpenColorIO type or exception crosses it; a failure comes
// back as 0 (or null) with OpenColorIO's text in the caller's buffer.
#include <OpenColorIO/OpenColorIO.h>

#include <cstddef>

#include "src/foundation/module/ModuleBoundary.h"

namespace OCIO = OCIO_NAMESPACE;

namespace {

struct Config {
    OCIO::ConfigRcPtr config;
};

}  // namespace

// The configuration in the file at `path` as an editable copy whose relative file references resolve
// in `workingDir`; null on failure. Freed with PmOcioClose.
PM_MODULE_EXPORT void* PmOcioOpen(const char* path, const char* workingDir, char* error, size_t size) {
    Config* made = nullptr;
    moduleboundary::Guarded(
        [&] {
            OCIO::ConstConfigRcPtr loaded = OCIO::Config::CreateFromFile(path);
            OCIO::ConfigRcPtr editable = loaded->createEditableCopy();
            editable->setWorkingDir(workingDir);
            made = new Config{editable};
        },
        error, size);
    return made;
}

PM_MODULE_EXPORT void PmOcioClose(void* config) {
    delete static_cast<Config*>(config);
}

// Adds a colour space `name` whose transform to the reference is the LUT file `path` (linear
// interpolation, allocation lower..upper).
PM_MODULE_EXPORT int PmOcioAddLutSpace(void* config, const char* name, const char* path, float lower,
                                       float upper, char* error, size_t size) {
    return moduleboundary::Guarded(
        [&] {
            OCIO::ColorSpaceRcPtr space = OCIO::ColorSpace::Create();
            space->setName(name);
            space->setBitDepth(OCIO::BIT_DEPTH_F32);
            space->setIsData(false);
            space->setAllocation(OCIO::ALLOCATION_UNIFORM);
            const float vars[2] = {lower, upper};
            space->setAllocationVars(2, vars);
            OCIO::FileTransformRcPtr file = OCIO::FileTransform::Create();
            file->setSrc(path);
            file->setInterpolation(OCIO::INTERP_LINEAR);
            space->setTransform(file, OCIO::COLORSPACE_DIR_TO_REFERENCE);
            static_cast<Config*>(config)->config->addColorSpace(space);
        },
        error, size);
}

// Converts `pixels` packed RGB floats in place from the space `from` to the space `to` on the CPU.
PM_MODULE_EXPORT int PmOcioApply(void* config, const char* from, const char* to, float* rgb, long pixels,
                                 char* error, size_t size) {
    return moduleboundary::Guarded(
        [&] {
            OCIO::ConstProcessorRcPtr processor =
                static_cast<Config*>(config)->config->getProcessor(from, to);
            OCIO::ConstCPUProcessorRcPtr cpu = processor->getDefaultCPUProcessor();
            OCIO::PackedImageDesc image(rgb, pixels, 1, 3);
            cpu->apply(image);
        },
        error, size);
}
