#pragma once
// Motion-compensated frame interpolation: the frame between two inputs at the block's position,
// made by the `extension` library through the process's binding once the shared model is loaded.
// While previewing it trades resolution for speed by the running average of its frame times, and
// paces its output to that average.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "src/model/effectmodel/Attribute/Segments.h"
#include "src/effects/memc/IMemcAI.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/TimeKey.h"

class INcnnInstance;

class MemcAI : public IMemcAI {
public:
    MemcAI(const TimeKey& fileTimeDuration, const TimeKey& playDuration, std::shared_ptr<Resource> resource,
           Effect* parent);
    ~MemcAI() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool Unserialize(const rapidjson::Value& value) override;
    // The first two inputs interpolated at the block's position into `output`; false (and nothing
    // written) while off, unsupported, loading, at either end, at a scene change, or on any failure.
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    std::shared_ptr<EffectSetting<AIEnable>> GetAIEnableSetting() override;
    std::shared_ptr<EffectSetting<int>> GetModelLoadingStatusSetting() override;
    std::shared_ptr<EffectSetting<bool>> GetSkipTransitionsSetting() override;
    std::shared_ptr<EffectSetting<float>> GetSSIMThresholdSetting() override;
    std::shared_ptr<EffectSetting<bool>> GetFasterPreviewSetting() override;
    std::shared_ptr<EffectSetting<Segments>> GetChooseGPUSetting() override;

    // The device list of this machine as the "ChooseGPU" value, and whether it is shown.
    static Segments BuildDeviceList(INcnnInstance* binding, bool& visible);
    // The size steps and the index into them (for tests and diagnostics).
    const std::vector<PairF>& GetSizeSteps() const { return mSizeSteps; }
    int GetSizeIndex() const { return mSizeIndex; }
    int GetHistoryLimit() const { return mHistoryLimit; }
    // Feeds one total time into the history as a processed frame would (for tests of the size rule).
    void RecordTotal(int64_t milliseconds);
    // The processing size for the inputs' size, by the rules of faster preview (and its resize flag).
    PairF ChooseSize(int width0, int height0, bool faster, int device, int renderWidth, int renderHeight,
                     bool& resize, int64_t& average);

private:
    TimeKey mFileTimeDuration;
    TimeKey mPlayDuration;
    std::vector<uint8_t> mFrameBuffer0, mFrameBuffer1, mResultBuffer;
    std::deque<int64_t> mTotalHistory;
    int mHistoryLimit = 7;
    std::vector<PairF> mSizeSteps;
    int mSizeIndex = -1;
    std::mutex mMutex;
    uint8_t mEnabledIndex = 0, mStatusIndex = 0, mSkipIndex = 0, mThresholdIndex = 0, mFasterIndex = 0,
            mGpuIndex = 0;
};
