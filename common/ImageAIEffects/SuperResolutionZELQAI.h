#pragma once
// The effect that runs one pass of the loaded super-resolution model over one frame. The scaling
// pipeline makes it through its resource and calls filter once per model pass. Frames holding an
// image in memory (CVFrame) are enlarged through SuperResolutionImageFilter; an image with alpha is
// enlarged in two runs (colour, then alpha as a grey picture). Texture frames are not handled yet.

#include <memory>
#include <string>
#include <vector>

#include "common/ImageAIEffects/ISuperResolutionAIZELQ.h"
#include "common/ImageAIEffects/SuperResolutionImageFilter.h"

class IImageAI;

class SuperResolutionZELQAI : public ISuperResolutionAIZELQ {
public:
    // Runs on the process's inference host.
    SuperResolutionZELQAI(std::shared_ptr<Resource> resource, Effect* parent);
    // Runs on the given host (tests give their own).
    SuperResolutionZELQAI(std::shared_ptr<Resource> resource, Effect* parent, IImageAI& host);
    ~SuperResolutionZELQAI() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& context,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    const std::string& GetCategory() override;
    RefreshInformation GetRefreshInformation(const PairF& requested) override;
    // The tile size of the pass (CalculateTileSize) becomes the model's input size; also sets the
    // warm-up flag for the device.
    void ChooseInputSize(const ModelParams& params, const PairF& requested,
                         const std::vector<std::pair<int, int>>& candidates, int platform, int device,
                         const DeviceMemoryInfo& memory, bool flag, int& width, int& height) override;
    std::vector<Operation> CurrentOperations(int device, const DeviceMemoryInfo& memory,
                                             PairF inputSize) override;
    bool SetModels(std::vector<Operation> operations) override;
    void ReleaseModels() override;
    bool IsModelsReady() override;

    void SetWarmUpFirstTile(bool warmUp);
    bool GetWarmUpFirstTile();
    // One model run over the first input's three-channel image into the output frame.
    bool filterPri(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& context,
                   const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                   const std::shared_ptr<VideoFrame>& output);

    // The warm-up rule: a graphics adapter with at most 2048 MiB of dedicated memory.
    static bool NeedsWarmUp(int device, const DeviceMemoryInfo& memory);

private:
    IImageAI& host;
    SuperResolutionImageFilter imageFilter;
};
