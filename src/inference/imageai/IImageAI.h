#pragma once
// The inference host as its users see it: loads the engine plug-ins, keeps the model categories
// and their options, makes model keys, loads one model at a time and runs it, reports shapes and
// lends the reusable inference buffers to one user at a time. One object per process
// (ImageAI::Instance). Lists are returned as copies, so no caller reads tables being rebuilt.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/inference/imageai/DepthToSpaceTail.h"
#include "src/inference/imageai/DeviceMemoryInfo.h"
#include "src/inference/imageai/InputSizeChooser.h"
#include "src/inference/imageai/ModelKey.h"
#include "src/inference/imageai/ModelParams.h"
#include "src/inference/imageai/ModelPrecision.h"
#include "src/inference/imageai/ModelSource.h"
#include "src/inference/imageai/ModelText.h"
#include "src/inference/imageai/VideoAICache.h"
#include "src/inference/modelmanager/ModelCategoryInfo.h"
#include "src/inference/modelmanager/ModelInfo.h"
#include "src/foundation/utils/PairF.h"

class IImageAI {
public:
    virtual ~IImageAI();

    // Loads the plug-ins of the listed platforms (among 0, 3 and 2, in that order) once per
    // process. Throws BvException "Load Inference Library Failed." when none could be loaded.
    virtual void LoadInferenceLibraries(std::vector<int> platforms) = 0;
    // Builds the category tables from the model management's categories; nothing changes when
    // the input equals the current categories.
    virtual void InitModels(const std::map<std::string, ModelCategoryInfo>& categories) = 0;
    // The catalogue of a category; empty for an unknown one. Never fatal.
    virtual std::shared_ptr<ModelInfo> GetModelInfo(const std::string& category) = 0;
    // The category names in name order.
    virtual std::vector<std::string> GetCategories() = 0;
    virtual std::vector<std::string> GetOptionNames(const std::string& category) = 0;
    virtual std::vector<std::string> GetCategoryOptions(const std::string& category,
                                                        const std::string& option) = 0;
    // Position of `value` in the option's values; -1 when absent.
    virtual int FindOptionIndex(const std::string& category, const std::string& option,
                                const std::string& value) = 0;
    virtual bool HasOption(const std::string& category, const std::string& option,
                           const std::string& value) = 0;
    // The category's models; the vector is never changed, a rebuild makes a new one.
    virtual std::shared_ptr<const std::vector<ModelParams>> GetCategory(const std::string& category) = 0;
    virtual bool IsModelListed(const ModelParams& params) = 0;
    // Listed, and its model is on this machine (so it runs without a download).
    virtual bool IsModelPresent(const ModelParams& params) { return IsModelListed(params); }
    virtual bool IsModelUsable(const ModelKey& key) = 0;
    // The processor and setting the choice of entries and of the default style go by.
    virtual ModelPrecision Precision();
    // The key of a listed model, its input size chosen by `effect` (the base rule when null) from
    // the sizes the catalogue has; the empty key when the model is not listed or not found.
    virtual ModelKey MakeModelKey(std::shared_ptr<InputSizeChooser> effect, const ModelParams& params,
                                  const PairF& requestedSize, int device, const DeviceMemoryInfo& memory,
                                  bool flag) = 0;
    // The loaded model's key (empty name when none); `platform` receives its engine platform.
    virtual ModelKey GetLoadedModel(int* platform) = 0;

    // Detection run of the loaded model: the output stays in the engine until its next run.
    virtual bool DoInferenceDetect(int width, int height, const float* input, float** output, uint64_t* count,
                                   uint64_t* dim1, uint64_t* dim2) = 0;
    // Image run of the loaded model into the caller's `output` ({1, C, outHeight, outWidth}).
    virtual bool DoInferenceImage(int width, int height, const float* input, const int64_t* shapes,
                                  int outWidth, int outHeight, float* output) = 0;
    // The depth-to-space (and clamp) that ended the loaded model, when the host runs the model
    // without it: image runs then also take the packed output, {1, C * block * block, height, width}
    // (outWidth and outHeight equal to the input's), for callers that rearrange it themselves; runs
    // asked for {1, C, outHeight, outWidth} get the model's own output as before. Null otherwise.
    virtual std::shared_ptr<const DepthToSpaceTail> GetOutputTail() { return nullptr; }
    // Whether DoInferenceImage of the loaded model may be called from two threads at once (both
    // then run together on the engine); false runs them one after the other, which is always safe.
    virtual bool ConcurrentImageRuns() { return false; }
    virtual int GetInputShape(int index, int64_t* d0, int64_t* d1, int64_t* d2, int64_t* d3, int64_t* d4) = 0;
    virtual int GetOutputShape(int index, int64_t* d0, int64_t* d1, int64_t* d2, int64_t* d3,
                               int64_t* d4) = 0;

    // Locks the cache (until UnlockCache on the same thread) and returns it, made on first use.
    virtual std::shared_ptr<VideoAICache> LockCache() = 0;
    virtual void UnlockCache() = 0;
    // Drops the host's cache; holders keep their buffers, the next LockCache makes a new one.
    virtual void ClearCache() = 0;
};
