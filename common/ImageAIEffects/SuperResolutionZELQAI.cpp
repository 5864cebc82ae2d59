/*
 * Enlarges the picture of one in-memory frame by handing its cv::Mat to imageFilter and puts the
 * result in the output frame. ChooseInputSize belongs before a run: it settles the tile size and
 * leaves the warm-up flag in imageFilter for later runs. filter() is the full path, with the
 * cancel check, progress split by stage and error recording, while filterPri() makes one plain run
 * without them. Both leave the output frame untouched unless the run succeeds. mLastError is
 * written under mEffectMutex.
 */
#include "common/ImageAIEffects/SuperResolutionZELQAI.h"

#include <cmath>
#include <utility>

#include <opencv2/core.hpp>

#include "Decoder/CVFrame.h"
#include "Decoder/FilteringProgress.h"
#include "common/ImageAI/ImageAI.h"
#include "common/ImageAI/TileSizeSelection.h"
#include "player/AIProcessingEnabled.h"
#include "player/VideoUniversalInfo.h"
#include "utils/Logging.h"

namespace {
// An empty function comes back when there is no stage information or it has no progress callback.
// Otherwise the lambda holds the stage information by shared pointer, so it stays alive after this
// function returns.
std::function<void(double)> StageCallback(FilteringProgress& progress, int stage) {
    std::shared_ptr<VideoUniversalInfo> info = progress.MakeStageInfo(stage);
    if (!info || !info->progress) return nullptr;
    // The stage copy's callback reports through `progress`, which outlives the run.
    return [info](double fraction) { info->progress(fraction); };
}
}  // namespace

SuperResolutionZELQAI::SuperResolutionZELQAI(std::shared_ptr<Resource> resource, Effect* parent)
    : SuperResolutionZELQAI(std::move(resource), parent, ImageAI::Instance()) {}

// The host is kept as a reference, so it must outlive this effect and its clones.
SuperResolutionZELQAI::SuperResolutionZELQAI(std::shared_ptr<Resource> resource, Effect* parent,
                                             IImageAI& inferenceHost)
    : ISuperResolutionAIZELQ(std::move(resource), parent),
      host(inferenceHost),
      imageFilter(inferenceHost, AIProcessingEnabled) {
    MarkChanged();
    SetBuiltIn(true);
}

SuperResolutionZELQAI::~SuperResolutionZELQAI() = default;

// Passing the host on keeps the copy on the same one, which the two-argument constructor would
// replace with the process-wide host.
std::shared_ptr<Effect> SuperResolutionZELQAI::Clone(Effect* parent) {
    auto self = shared_from_this();  // std::bad_weak_ptr when no shared pointer owns this effect
    auto copy = std::make_shared<SuperResolutionZELQAI>(GetResource(), parent, host);
    copy->CopyFrom(self);
    return copy;
}

// The string is static because callers receive a reference that must stay valid after the call.
const std::string& SuperResolutionZELQAI::GetCategory() {
    static const std::string category = "super_resolution";
    return category;
}

VideoAIEffect::RefreshInformation SuperResolutionZELQAI::GetRefreshInformation(const PairF&) {
    return RefreshInformation();
}

// The size is cut to whole MiB before comparing, so 2048.9 MiB still counts as 2048 and needs
// warm-up, while 2049 does not. A negative device index gives false whatever the memory.
bool SuperResolutionZELQAI::NeedsWarmUp(int device, const DeviceMemoryInfo& memory) {
    const double mib = static_cast<double>(memory.dedicatedTotal) / 1024.0 / 1024.0;
    return device >= 0 && static_cast<int64_t>(std::trunc(mib)) < 2049;
}

void SuperResolutionZELQAI::ChooseInputSize(const ModelParams& params, const PairF& requested,
                                            const std::vector<std::pair<int, int>>& candidates, int platform,
                                            int device, const DeviceMemoryInfo& memory, bool, int& width,
                                            int& height) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    std::vector<TileRect> tiles;
    TileInfo info;
    bool warmUp = false;
    // The calculation works on copies, so when it fails the caller's width and height and the
    // current warm-up flag all stay as they were.
    int32_t tileW = width;
    int32_t tileH = height;
    if (TileSizeSelection::CalculateTileSize(params, requested, candidates, platform, device, memory, tileW,
                                             tileH, tiles, info, warmUp)) {
        width = tileW;
        height = tileH;
        imageFilter.SetWarmUpFirstTile(warmUp);
    }
}

std::vector<VideoAIEffect::Operation> SuperResolutionZELQAI::CurrentOperations(int, const DeviceMemoryInfo&,
                                                                               PairF) {
    return {};
}

bool SuperResolutionZELQAI::SetModels(std::vector<Operation>) {
    return false;
}

void SuperResolutionZELQAI::ReleaseModels() {}

bool SuperResolutionZELQAI::IsModelsReady() {
    return false;
}

void SuperResolutionZELQAI::SetWarmUpFirstTile(bool warmUp) {
    imageFilter.SetWarmUpFirstTile(warmUp);
}

bool SuperResolutionZELQAI::GetWarmUpFirstTile() {
    return imageFilter.WarmUpFirstTile();
}

bool SuperResolutionZELQAI::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                                   const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                                   const std::shared_ptr<VideoFrame>& output) {
    if (inputs.empty() || !inputs.front()) {
        LOG_ERROR("[ImageAI]filter() inputFrame is empty.");
        return false;
    }
    if (!AIProcessingEnabled.load()) {
        LOG_INFO("[ImageAI]filter was canceled by user.");
        return false;
    }
    // The cast gives null for a frame of another type. For the output below it also catches a null
    // pointer, which has no check of its own.
    auto input = std::dynamic_pointer_cast<CVFrame>(inputs.front());
    if (!input) {
        LOG_ERROR(
            "[ImageAI]filter() texture frames are not supported; the frame must hold an image in memory.");
        return false;
    }
    auto target = std::dynamic_pointer_cast<CVFrame>(output);
    if (!target) {
        LOG_ERROR("[ImageAI]filter() output object is not CVFramePtr.");
        return false;
    }
    std::shared_ptr<cv::Mat> image = input->GetMat();
    if (!image) {
        LOG_ERROR("[ImageAI]filter() input frame holds no image.");
        return false;
    }
    // The render information carries no source stream here, so the picture's own channel count
    // says whether an alpha run follows.
    const int stages = image->channels() == 4 ? 2 : 1;
    FilteringProgress progress(info, stages);
    cv::Mat result;
    const bool ok =
        imageFilter.Filter(*image, result, StageCallback(progress, 0), StageCallback(progress, 1));
    // A run can succeed with some tiles failed, so the reason is recorded even when this call
    // returns true. An empty reason does not wipe an earlier error.
    if (imageFilter.FailedTiles() > 0 || !ok) {
        std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
        const std::string reason = imageFilter.LastError();
        if (!reason.empty()) mLastError = reason;
    }
    if (!ok) return false;
    // Copying a cv::Mat copies only its header, so the frame shares the pixels of result and keeps
    // them once the local is gone.
    target->SetMat(std::make_shared<cv::Mat>(result));
    return true;
}

bool SuperResolutionZELQAI::filterPri(const std::shared_ptr<UniversalInfo>& info,
                                      const std::shared_ptr<void>&,
                                      const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                                      const std::shared_ptr<VideoFrame>& output) {
    if (inputs.empty()) return false;
    auto input = std::dynamic_pointer_cast<CVFrame>(inputs.front());
    if (!input) {
        LOG_WARN("[ImageAI]frame is nullptr failed");
        return false;
    }
    auto target = std::dynamic_pointer_cast<CVFrame>(output);
    if (!target) {
        LOG_WARN("[ImageAI]tarframe is nullptr failed");
        return false;
    }
    std::shared_ptr<cv::Mat> image = input->GetMat();
    if (!image) return false;
    // Information that is null or of another type only means that no progress is reported; the run
    // still goes ahead.
    std::shared_ptr<VideoUniversalInfo> stage = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    cv::Mat result;
    if (!imageFilter.FilterPri(*image, result, stage ? stage->progress : nullptr)) return false;
    target->SetMat(std::make_shared<cv::Mat>(result));
    return true;
}
