#pragma once
// The effect that runs one pass of the loaded super-resolution model over one frame. The scaling
// pipeline makes it through its resource and calls filter once per model pass. Frames holding an
// image in memory (CVFrame) are enlarged through SuperResolutionImageFilter; an image with alpha is
// enlarged in two runs (colour, then alpha as a grey picture). Texture frames are read back, enlarged
// on the host and uploaded again, their alpha split off and merged back on the GPU.

#include <memory>
#include <string>
#include <vector>

#include "src/ai/effects/ISuperResolutionAIZELQ.h"
#include "src/ai/effects/SuperResolutionImageFilter.h"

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
    // Whether memory-image passes also keep their colour result at 16 bits a sample (see
    // SuperResolutionImageFilter::Filter); off by default. TakeWide hands over the last pass's (empty
    // when it kept none) and forgets it.
    void SetKeepWide(bool keep);
    cv::Mat TakeWide();
    // The next memory-image pass's picture at 16 bits a sample (CV_16UC3, the pass's input size,
    // the same pixels as its bytes at more precision): while keeping wide, that pass's 16-bit result
    // comes from a second model run over it (SuperResolutionImageFilter::FilterWide) instead of the
    // byte run's. Used by one pass and then let go; one of another size or type is ignored (logged).
    void SetWideSource(cv::Mat source);
    // One model run over the first input's three-channel image into the output frame.
    bool filterPri(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& context,
                   const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                   const std::shared_ptr<VideoFrame>& output);

    // A new frame of the info's frame pool whose texture holds `frame`'s alpha in all four channels;
    // empty when a texture, the device, its frame buffer object or the program is missing.
    static std::shared_ptr<VideoFrame> Alpha2RGB(const std::shared_ptr<UniversalInfo>& info,
                                                 const std::shared_ptr<VideoFrame>& frame);
    // Writes the colour frame's colour and the alpha frame's first channel, as alpha, into the output
    // frame's texture (resized to the colour texture's size).
    static bool MergeAlpha(const std::shared_ptr<UniversalInfo>& info,
                           const std::shared_ptr<VideoFrame>& colour,
                           const std::shared_ptr<VideoFrame>& alpha,
                           const std::shared_ptr<VideoFrame>& output);
    // The warm-up rule: a graphics adapter with at most 2048 MiB of dedicated memory.
    static bool NeedsWarmUp(int device, const DeviceMemoryInfo& memory);

private:
    bool filterTexture(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& context,
                       const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                       const std::shared_ptr<VideoFrame>& output);
    bool filterPriTexture(const std::shared_ptr<UniversalInfo>& info,
                          const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                          const std::shared_ptr<VideoFrame>& output);

    IImageAI& host;
    SuperResolutionImageFilter imageFilter;
    // Guarded by mEffectMutex.
    bool keepWide = false;
    cv::Mat wide;
    cv::Mat wideSource;
};
