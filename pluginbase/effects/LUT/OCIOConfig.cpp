#include "pluginbase/effects/LUT/OCIOConfig.h"

#include <OpenColorIO/OpenColorIO.h>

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

bool OCIOConfig::Init(const std::string& path) {
    std::lock_guard lock(mMutex);
    mImpl->config.reset();
    mAddedSpaces.clear();
    if (!FileOperations::Exists(path)) {
        LOG_ERROR("OCIOConfig Init failed: %s", path.c_str());
        return false;
    }
    try {
        OCIO::ConstConfigRcPtr loaded = OCIO::Config::CreateFromFile(path.c_str());
        OCIO::ConfigRcPtr editable = loaded->createEditableCopy();
        // Relative file references in the configuration resolve beside it.
        editable->setWorkingDir(FileOperations::GetDirectory(path).c_str());
        mImpl->config = editable;
        return true;
    } catch (const std::exception& e) {
        LOG_ERROR("OCIOConfig Init failed: %s: %s", path.c_str(), e.what());
        return false;
    }
}

bool OCIOConfig::IsLoaded() const {
    std::lock_guard lock(mMutex);
    return mImpl->config != nullptr;
}

bool OCIOConfig::AddLutColorSpace(const std::string& name, const std::string& path) {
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
    mAddedSpaces.insert(name);
    return true;
}

std::unique_ptr<float[]> OCIOConfig::Bake(const std::string& name, const std::string& path) {
    std::lock_guard lock(mMutex);
    if (!mImpl->config) {
        LOG_WARN("[OCIOConfig]no configuration; %s not read", path.c_str());
        return nullptr;
    }
    try {
        if (mAddedSpaces.count(name) == 0) AddLutColorSpace(name, path);
        OCIO::ConstProcessorRcPtr processor = mImpl->config->getProcessor(name.c_str(), "linear");
        OCIO::ConstCPUProcessorRcPtr cpu = processor->getDefaultCPUProcessor();
        constexpr size_t entries = static_cast<size_t>(kTableEdge) * kTableEdge * kTableEdge;
        std::unique_ptr<float[]> table(new (std::nothrow) float[entries * 3]);
        if (!table) return nullptr;
        for (size_t k = 0; k < entries; ++k) {
            const size_t index[3] = {k % kTableEdge, (k / kTableEdge) % kTableEdge,
                                     k / (kTableEdge * kTableEdge)};
            for (int c = 0; c < 3; ++c)
                table[k * 3 + c] = kGridLower + kGridSpan * static_cast<float>(index[c]) / (kTableEdge - 1);
        }
        OCIO::PackedImageDesc image(table.get(), static_cast<long>(entries), 1, 3);
        cpu->apply(image);
        return table;
    } catch (const OCIO::Exception& e) {
        LOG_WARN("UpdateOCIOGLState:%s", e.what());
        return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}
