#pragma once
// The process-wide inference host (see IImageAI). Every engine call of the process runs under
// its instance mutex, except image runs of an engine that takes several at once (its library
// exports ConcurrentImageRuns); the run lock keeps loads and releases from overlapping any run.
// Lock order: the cache mutex, the run lock, the instance mutex.

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "src/inference/imageai/IImageAI.h"
#include "src/inference/imageai/ModelPrecision.h"
#include "src/inference/imageai/PlatformModule.h"

struct ModelFileData;

class ImageAI : public IImageAI {
public:
    // The host of the process, loading plug-ins from the program's own folder.
    static IImageAI& Instance();

    // A host loading its plug-ins from `pluginFolder` (absolute); empty means the folder of the
    // running program. Tests make their own hosts over the build's program folder.
    explicit ImageAI(std::string pluginFolder = std::string());
    ImageAI(const ImageAI&) = delete;
    ImageAI& operator=(const ImageAI&) = delete;
    // UnloadEngines.
    ~ImageAI() override;

    // Drops the cache (its row threads end), resets the loaded key, then per platform: ReleaseModel,
    // ReleaseModule, unload. The host is then as before LoadInferenceLibraries, which may load the
    // engines again. The program calls it when its run ends: ONNX Runtime's own static objects are
    // destroyed at exit before this host (the runtime is loaded later), so engines left to the
    // host's static destructor would be released over the runtime's destroyed state.
    void UnloadEngines();
    // Whether an engine plug-in is loaded.
    bool HasEngines();

    void LoadInferenceLibraries(std::vector<int> platforms) override;
    void InitModels(const std::map<std::string, ModelCategoryInfo>& categories) override;
    // Reads the models of the categories it holds again: a catalogue whose keys changed in place
    // (the user's own models added or removed) is otherwise the same category source.
    void RefreshModels();
    std::shared_ptr<ModelInfo> GetModelInfo(const std::string& category) override;
    std::vector<std::string> GetCategories() override;
    std::vector<std::string> GetOptionNames(const std::string& category) override;
    std::vector<std::string> GetCategoryOptions(const std::string& category,
                                                const std::string& option) override;
    int FindOptionIndex(const std::string& category, const std::string& option,
                        const std::string& value) override;
    bool HasOption(const std::string& category, const std::string& option, const std::string& value) override;
    std::shared_ptr<const std::vector<ModelParams>> GetCategory(const std::string& category) override;
    bool IsModelListed(const ModelParams& params) override;
    bool IsModelPresent(const ModelParams& params) override;
    bool IsModelUsable(const ModelKey& key) override;
    ModelKey MakeModelKey(std::shared_ptr<InputSizeChooser> effect, const ModelParams& params,
                          const PairF& requestedSize, int device, const DeviceMemoryInfo& memory,
                          bool flag) override;
    ModelKey GetLoadedModel(int* platform) override;
    bool DoInferenceDetect(int width, int height, const float* input, float** output, uint64_t* count,
                           uint64_t* dim1, uint64_t* dim2) override;
    bool DoInferenceImage(int width, int height, const float* input, const int64_t* shapes, int outWidth,
                          int outHeight, float* output) override;
    std::shared_ptr<const DepthToSpaceTail> GetOutputTail() override;
    bool ConcurrentImageRuns() override;
    int GetInputShape(int index, int64_t* d0, int64_t* d1, int64_t* d2, int64_t* d3, int64_t* d4) override;
    int GetOutputShape(int index, int64_t* d0, int64_t* d1, int64_t* d2, int64_t* d3, int64_t* d4) override;
    std::shared_ptr<VideoAICache> LockCache() override;
    void UnlockCache() override;
    void ClearCache() override;

    // Loads the source's model into the engine of its category's platform unless the same model
    // (category, name, platform, device, entry) is loaded already. The key is recorded as loaded
    // only when the engine succeeded. With a `part`, the package's companion network of that part
    // (ModelPrecision) instead of its model; false, the loaded model kept, when it has none.
    bool LoadModel(std::shared_ptr<ModelSource> source, const std::string& part = std::string());
    // Releases the loaded model and those kept set up beside it.
    void ReleaseModel();
    std::string GetLastMessage();
    // A new engine of a loaded platform's plug-in, outside the host's loaded and kept models (the
    // check of a user's model file runs on it); null without that plug-in. Released through the
    // plug-in; the caller drops it before the host unloads its engines.
    std::shared_ptr<IImageAIInference> MakeEngine(int platform);
    // Re-makes the source for another device (same model file); false for a null source.
    bool RebindModelSource(std::shared_ptr<ModelSource>& source, int device);
    // The instruction sets LoadModel's choice of a package's float or int8 entry goes by; read from
    // the running processor when the host is made. Tests play other processors with it.
    void SetProcessorInstructions(ModelPrecision::Instructions instructions);
    // The processor given (or read) and the settings store's INFERENCE_FORCE_FP32.
    ModelPrecision Precision() override;

    // A category's catalogue and models; fatal before InitModels or for an unknown category.
    struct CategoryTables {
        std::shared_ptr<ModelInfo> manager;
        std::shared_ptr<const std::vector<ModelParams>> models;
    };
    CategoryTables FindCategory(const std::string& category, int* platform);
    // The input sizes for which a model of these option values exists, in resolution-value order.
    std::vector<std::pair<int, int>> ListResolutions(const std::shared_ptr<ModelInfo>& manager,
                                                     const ModelParams& params);

private:
    void LoadPlatformModule(const std::vector<int>& requested, int platform);
    // A model set up beside the loaded one (INFERENCE_KEPT_MODELS), with the engine holding it.
    struct KeptModel {
        ModelKey key;
        std::string entry;
        int platform = 0;
        std::shared_ptr<const DepthToSpaceTail> tail;
        int runsAtOnce = 1;
        IImageAIInference* engine = nullptr;
    };
    // Moves the loaded model with its engine to the kept ones when the setting allows, giving its
    // platform `replacement` (or a new engine of the plug-in) instead; false: nothing changed.
    bool KeepLoadedModel(IImageAIInference* replacement);
    // The steps of LoadModel. A kept model of `key` (and `entry`) on `platform` takes `target`'s place
    // again; false when none is kept.
    bool TakeKeptModel(const ModelKey& key, int platform, const std::string& entry, PlatformModule& target);
    // Loads the model's bytes on the platform's engine with the session's threads (split for image
    // runs at once, `runsAtOnce`) and without its depth-to-space tail where it has one; false with
    // the engine's `error`.
    bool LoadOnEngine(PlatformModule& module, int device, const ModelFileData& data, int& runsAtOnce,
                      std::string& error);
    void ReleaseKeptModels();
    // Unlocked helpers; the caller holds the instance mutex.
    void ReleaseLoadedModel();
    IImageAIInference* LoadedEngine();
    // The loaded platform's engine takes image runs at once and the settings do not forbid it.
    bool LoadedEngineTakesRunsAtOnce();
    // An image run of a model loaded without its tail, in the model's own layout: the engine writes
    // the packed output, which is rearranged (and clamped) into `output`.
    bool RunAndUnpack(IImageAIInference& engine, int width, int height, const float* input, const int64_t* shapes,
                      int outWidth, int outHeight, float* output);
    std::string ModelName(const std::vector<std::string>& optionNames, const ModelParams& params,
                          const std::string& resolutionPiece, bool skipResolution);

    // Held shared by every image run, exclusively by loads, releases and unloading.
    std::shared_mutex runLock;
    std::recursive_mutex mutex;
    std::string pluginFolder;
    std::map<int, std::string> libraryPaths;
    std::map<int, std::shared_ptr<PlatformModule>> platforms;
    std::map<std::string, ModelCategoryInfo> categoryTable;
    std::vector<std::string> categoryList;
    std::map<std::string, std::shared_ptr<const std::vector<ModelParams>>> modelTable;
    ModelKey loadedKey;
    // The package entry the engine holds (a float or an int8 model).
    std::string loadedEntry;
    ModelPrecision::Instructions processor = ModelPrecision::ThisProcessor();
    // The last precision choice logged: logged when first made and when the setting changes it.
    std::string loggedPrecision;
    // The platform whose engine holds the loaded model (the category's platform at load time).
    int loadedPlatform = 0;
    // Image runs at once the loaded model's session was set up for (its thread count split for them).
    int loadedRunsAtOnce = 1;
    std::vector<KeptModel> keptModels;
    // The loaded model's depth-to-space tail when the engine holds the model without it (the engine
    // reads the shortened model's bytes, kept here, until the model is released), and the packed
    // output of runs that want the model's own layout.
    std::shared_ptr<const DepthToSpaceTail> loadedTail;
    FloatPlanes packedOutput;
    std::recursive_mutex cacheMutex;
    std::shared_ptr<VideoAICache> cache;
    std::string lastMessage;
};
