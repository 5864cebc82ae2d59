/*
 * Turns a LUT file into a cube of RGB values by way of OpenColorIO. A LUT becomes a colour space
 * whose file transform leads to the reference space, and UpdateOCIOGLState runs a regular grid
 * through the processor from that space to "linear". The configuration and the set of names added
 * to it belong together and change under one mutex. Init has to succeed before either LUT call
 * gives a result.
 */
#include "pluginbase/effects/LUT/OCIOConfig.h"

#include <OpenColorIO/OpenColorIO.h>

#include <cmath>
#include <new>

#include "utils/DirectroyOperations.h"
#include "utils/FileOperations.h"
#include "utils/Logging.h"

namespace OCIO = OCIO_NAMESPACE;

struct OCIOConfig::Impl {
    OCIO::ConfigRcPtr config;
};

OCIOConfig& OCIOConfig::Instance() {
    static OCIOConfig instance;
    return instance;
}

OCIOConfig::OCIOConfig() : mImpl(std::make_unique<Impl>()) {
    Init(diropt::CurrentPath() + "/opencolor/config.ocio");
}

OCIOConfig::~OCIOConfig() = default;

// Drops the old configuration first, so a failed reload leaves none rather than the previous one.
// The names go with it, because they describe spaces in that object only.
bool OCIOConfig::Init(const std::string& path) {
    std::lock_guard lock(mMutex);
    mImpl->config.reset();
    mAddedSpaces.clear();
    if (!FileOperations::Exists(path)) {
        LogInitFailure("no file " + path);
        return false;
    }
    try {
        OCIO::ConstConfigRcPtr loaded = OCIO::Config::CreateFromFile(path.c_str());
        // The loaded configuration is const, and colour spaces are added to it later.
        OCIO::ConfigRcPtr editable = loaded->createEditableCopy();
        // Relative file references in the configuration resolve beside it.
        editable->setWorkingDir(FileOperations::GetDirectory(path).c_str());
        mImpl->config = editable;
        mInitFailureLogged = false;  // a later failure is news again
        return true;
    } catch (const std::exception& e) {
        LogInitFailure(path + ": " + e.what());
        return false;
    } catch (...) {
        LogInitFailure(path);
        return false;
    }
}

void OCIOConfig::LogInitFailure(const std::string& detail) {
    // Every LUT read would repeat it: the first failure is the news.
    if (mInitFailureLogged) return;
    mInitFailureLogged = true;
    LOG_ERROR("OCIOConfig Init failed");
    LOG_DEBUG("[OCIOConfig]%s", detail.c_str());
}

bool OCIOConfig::IsLoaded() const {
    std::lock_guard lock(mMutex);
    return mImpl->config != nullptr;
}

bool OCIOConfig::AddLutColorSpace(const std::string& name, const std::string& path) {
    std::lock_guard lock(mMutex);
    if (!mImpl->config) return false;
    // A known name counts as success and keeps its first file; the new path is not looked at.
    if (mAddedSpaces.count(name) != 0) return true;
    try {
        return AddLutColorSpaceLocked(name, path);
    } catch (const OCIO::Exception& e) {
        LOG_WARN("UpdateOCIOGLState:%s", e.what());
        return false;
    } catch (...) {
        return false;
    }
}

// The caller holds the mutex and has checked that a configuration exists. The LUT file is not read
// here but when a processor is built, so true says nothing about the file.
bool OCIOConfig::AddLutColorSpaceLocked(const std::string& name, const std::string& path) {
    OCIO::ColorSpaceRcPtr space = OCIO::ColorSpace::Create();
    space->setName(name.c_str());
    space->setBitDepth(OCIO::BIT_DEPTH_F32);
    space->setIsData(false);
    space->setAllocation(OCIO::ALLOCATION_UNIFORM);
    const float vars[2] = {kGridLower, kGridLower + kGridSpan};
    space->setAllocationVars(2, vars);
    OCIO::FileTransformRcPtr file = OCIO::FileTransform::Create();
    file->setSrc(path.c_str());
    file->setInterpolation(OCIO::INTERP_LINEAR);
    space->setTransform(file, OCIO::COLORSPACE_DIR_TO_REFERENCE);
    mImpl->config->addColorSpace(space);
    // Noted last, so a name whose addition threw can be tried again.
    mAddedSpaces.insert(name);
    return true;
}

std::unique_ptr<float[]> OCIOConfig::UpdateOCIOGLState(const std::string& name, const std::string& path) {
    std::lock_guard lock(mMutex);
    // Without a configuration (reported when it failed to load) no table can be made.
    if (!mImpl->config) return nullptr;
    try {
        if (mAddedSpaces.count(name) == 0) AddLutColorSpaceLocked(name, path);
        // A missing "linear" space or an unreadable LUT file shows up here as an OCIO exception.
        OCIO::ConstProcessorRcPtr processor = mImpl->config->getProcessor(name.c_str(), "linear");
        OCIO::ConstCPUProcessorRcPtr cpu = processor->getDefaultCPUProcessor();
        constexpr size_t entries = static_cast<size_t>(kTableEdge) * kTableEdge * kTableEdge;
        std::unique_ptr<float[]> table(new (std::nothrow) float[entries * 3]);
        if (!table) return nullptr;
        for (size_t k = 0; k < entries; ++k) {
            // The first channel runs fastest: with an edge of 4, entry 27 has the indices 3, 2, 1.
            // Index 0 maps to kGridLower and the last index to kGridLower + kGridSpan.
            const size_t index[3] = {k % kTableEdge, (k / kTableEdge) % kTableEdge,
                                     k / (kTableEdge * kTableEdge)};
            for (int c = 0; c < 3; ++c)
                table[k * 3 + c] = kGridLower + kGridSpan * static_cast<float>(index[c]) / (kTableEdge - 1);
        }
        // The cube is handed over as one row of three-channel pixels and converted in place.
        OCIO::PackedImageDesc image(table.get(), static_cast<long>(entries), 1, 3);
        cpu->apply(image);
        for (size_t i = 0; i < entries * 3; ++i) {
            if (!std::isfinite(table[i])) {
                LOG_WARN("UpdateOCIOGLState:%s gives a value that is not finite", path.c_str());
                return nullptr;
            }
        }
        return table;
    } catch (const OCIO::Exception& e) {
        LOG_WARN("UpdateOCIOGLState:%s", e.what());
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}
