#pragma once
// Redraws a block's frames through stored, analysed per-frame motions combined with a centred zoom
// that trims the moving edges. The system stores, persists, cuts, copies and applies the data; it
// has no analyser. Off by default; then it draws nothing. The data caches are guarded by the
// effect's own mutex and the render works on a copy of the pair it needs.

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "src/effects/geometry/Stabilization/IStabilization.h"
#include "src/foundation/utils/TimeKey.h"

class Stabilization : public IStabilization {
public:
    // One entry of a pair lookup: its key and value.
    template <typename V>
    struct Entry {
        int64_t key = 0;
        V value{};
    };

    Stabilization(const TimeKey& curveDefaultDuration, const TimeKey& playDuration,
                  std::shared_ptr<Resource> resource, MediaAttribute* owner);
    Stabilization(const TimeKey& curveDefaultDuration, const TimeKey& playDuration,
                  std::shared_ptr<Resource> resource, Effect* parent);
    ~Stabilization() override;

    // The settings, then the caches from the data settings when the saved analysis was completed.
    bool Unserialize(const rapidjson::Value& value) override;
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // Cuts the settings; clears the analysed data when the file cut's target leaves its range.
    void Cut(const CutInfo& fileRecord, const CutInfo& blockRecord) override;
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;
    // The settings, then the other's data when its analysis completed, else no data.
    bool CopyFrom(const std::shared_ptr<Effect>& other) override;

    std::shared_ptr<EffectSetting<bool>> GetEnabledSetting() override;
    std::shared_ptr<EffectSetting<int>> GetStabilizerModeSetting() override;
    std::shared_ptr<EffectSetting<int>> GetTrimRatioTypeSetting() override;
    std::shared_ptr<EffectSetting<float>> GetTrimRatioSetting() override;
    std::shared_ptr<EffectSetting<int>> GetGaussianRadiusSetting() override;
    std::shared_ptr<EffectSetting<float>> GetGaussianStandardDeviationSetting() override;
    std::shared_ptr<EffectSetting<bool>> GetIsAutoGaussianStandardDeviationSetting() override;
    float GetMaxTrimRatio() override;
    MotionMap GetStabMotions() override;
    TrimRatioMap GetStabTrimRatios() override;
    void SetMaxTrimRatio(float ratio) override;
    void SetStabMotions(const MotionMap& motions) override;
    void SetStabTrimRatios(const TrimRatioMap& ratios) override;
    void SetAnalyzedCompleted(bool completed) override;
    bool IsAnalyzedCompleted() override;

    // The two entries around `key`: the empty map gives key 0 and `none` twice; a key at or before
    // the first gives the first two entries; a key at an entry, or at or after the last, gives that
    // entry twice; otherwise the entries below and above.
    template <typename V>
    static std::pair<Entry<V>, Entry<V>> FindPair(const std::map<int64_t, V>& map, int64_t key,
                                                  const V& none);

    TimeKey GetCurveDefaultDuration() const { return mCurveDefaultDuration; }
    TimeKey GetPlayDuration() const { return mPlayDuration; }

private:
    void Init();
    void ClearAnalyzedData();

    TimeKey mCurveDefaultDuration;
    TimeKey mPlayDuration;
    uint8_t mIndex[11] = {};
    std::mutex mCacheMutex;
    MotionMap mAnalyzedMotions;
    TrimRatioMap mAnalyzedTrimRatios;
};

template <typename V>
std::pair<Stabilization::Entry<V>, Stabilization::Entry<V>> Stabilization::FindPair(
    const std::map<int64_t, V>& map, int64_t key, const V& none) {
    if (map.empty()) return {Entry<V>{0, none}, Entry<V>{0, none}};
    auto entry = [](typename std::map<int64_t, V>::const_iterator it) {
        return Entry<V>{it->first, it->second};
    };
    auto first = map.begin();
    if (key <= first->first) {
        auto second = std::next(first);
        return {entry(first), entry(second == map.end() ? first : second)};
    }
    auto above = map.upper_bound(key);
    if (above == map.end()) {
        // At or after the last key the last value holds.
        auto last = std::prev(map.end());
        return {entry(last), entry(last)};
    }
    auto below = std::prev(above);
    if (below->first == key) return {entry(below), entry(below)};
    return {entry(below), entry(above)};
}
