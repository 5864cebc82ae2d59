#pragma once
// Loads an engine plug-in the way the host does (dlopen by absolute path, exports by name) and
// makes the synthetic images and model bytes the engine tests feed it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/foundation/engine/include/IImageAIInference.h"

namespace enginetest {

// One loaded plug-in library; unloads it when destroyed.
class EngineLibrary {
public:
    explicit EngineLibrary(const std::string& fileName);
    ~EngineLibrary();
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    const std::string& Path() const { return m_path; }
    InitModuleFunc Init() const { return m_init; }
    ReleaseModuleFunc Release() const { return m_release; }

    // A new engine, released through the library's ReleaseModule.
    std::shared_ptr<IImageAIInference> Create() const;

private:
    std::string m_path;
    void* m_handle = nullptr;
    InitModuleFunc m_init = nullptr;
    ReleaseModuleFunc m_release = nullptr;
};

// One engine of a plug-in, and the bytes of the model last loaded into it, kept alive with the
// engine as the host keeps them. A base of the engine test fixtures.
class LoadedEngine {
protected:
    // Loads the plug-in library and makes an engine (null when InitModule gives none).
    void Open(const std::string& libraryFileName);
    bool Load(const std::string& modelName, int32_t device = -1);

    std::unique_ptr<EngineLibrary> library;
    std::shared_ptr<IImageAIInference> engine;
    std::string modelBytes;
};

std::string ModelPath(const std::string& name);
std::string ReadModel(const std::string& name);

// A planar {3, height, width} image of values in [0, 1), from a fixed seed.
std::vector<float> MakeImage(int width, int height, uint32_t seed = 12345);

// Number of times `needle` occurs in `text`.
int CountOccurrences(const std::string& text, const std::string& needle);

// Output of a shell command (empty when it cannot run).
std::string RunCommand(const std::string& command);

}  // namespace enginetest
