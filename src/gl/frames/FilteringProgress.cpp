#include "src/gl/frames/FilteringProgress.h"

#include "src/gl/frames/VideoUniversalInfo.h"

FilteringProgress::FilteringProgress(const std::shared_ptr<UniversalInfo>& info, int32_t stageCount)
    : info(std::dynamic_pointer_cast<VideoUniversalInfo>(info)), stageCount(stageCount) {}

std::shared_ptr<VideoUniversalInfo> FilteringProgress::MakeStageInfo(int32_t stageIndex) {
    if (!info) return nullptr;
    auto stage = std::make_shared<VideoUniversalInfo>(*info);
    stage->progress = [this, stageIndex](double value) { Report(value, stageIndex); };
    return stage;
}

void FilteringProgress::Report(double value, int32_t stageIndex) {
    if (!info || !info->progress) return;
    // With no stages the share would be a division by zero; the whole range is one stage then.
    const double stages = stageCount > 0 ? static_cast<double>(stageCount) : 1.0;
    info->progress((1.0 / stages) * (static_cast<double>(stageIndex) + value));
}
