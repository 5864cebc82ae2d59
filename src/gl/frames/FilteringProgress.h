#pragma once
// Splits the progress of one render into equal shares for its stages: stage i of n reports its own
// progress 0..1 and the render's callback sees (i + progress) / n. Each stage renders with its own
// copy of the render information; the copies call back into this object, which must outlive them.

#include <cstdint>
#include <memory>

class UniversalInfo;
class VideoUniversalInfo;

class FilteringProgress {
public:
    // `info` that is not a picture render's information gives a reporter without one.
    FilteringProgress(const std::shared_ptr<UniversalInfo>& info, int32_t stageCount);

    // A copy of the information whose progress callback reports as the stage; empty without one.
    std::shared_ptr<VideoUniversalInfo> MakeStageInfo(int32_t stageIndex);
    // Calls the render's callback with the overall progress. A count below 1 counts as one stage.
    void Report(double value, int32_t stageIndex);

private:
    std::shared_ptr<VideoUniversalInfo> info;
    int32_t stageCount;
};
